// The calendar page's phone work, as functions of the store and the link (the worker runs
// them; the phone tests call them directly).
#pragma once

#include <string_view>

#include "pages/vcalendar/calendar_store.h"

namespace phonaria {

class PhoneLink;

// The phone's calendar folder, made current for its files.
inline constexpr std::string_view kCalendarFolder = "\\telecom\\cal";

// With the file extension: the calendar folder made current ("访问日程失败" when it cannot
// be). Without it the entries travel as objects and nothing is needed. False when the phone
// side cannot be reached.
bool OpenCalendarSide(PhoneLink& link);

// Reads the phone's entries into the store (whose phone side was forgotten). True only when
// the whole calendar was seen: the count or listing was answered and every index or file that
// could not be read entered as an invalid entry holding its id, so no later write goes over
// it. Status texts tell the progress and the result.
bool ReadPhoneCalendar(CalendarStore& store, PhoneLink& link);

// Copies every valid local-only entry to the phone, in store order, telling the progress; the
// first failure ends the walk with false.
bool CopyAllToPhone(CalendarStore& store, PhoneLink& link);

// "同步日程前必须先读出手机中的日程。"
inline constexpr std::string_view kMustReadCalendarFirst = "同步日程前必须先读出手机中的日程。";

}  // namespace phonaria
