#include "pages/vcalendar/calendar_store.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <unordered_set>
#include <utility>

#include "app/settings/settings.h"
#include "app/util/files.h"
#include "formats/ascii_case.h"
#include "pages/list_sync/list_sync.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".vcs";

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = AsciiLower(c);
  return lowered;
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

bool SameTime(const DateTime& a, const DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

}  // namespace

bool SameEvent(const CalendarEntry& a, const CalendarEntry& b) {
  return EqualsNoCase(a.description, b.description) && a.alarm == b.alarm && SameTime(a.start, b.start) &&
         SameTime(a.end, b.end) && a.category == b.category && a.repeat == b.repeat &&
         (a.repeat != 2 || a.weekdays == b.weekdays);
}

std::string CalendarStore::LocalFolder() { return SystemFolder() + "Calendar/"; }

void CalendarStore::LoadLocal() {
  const std::string folder = LocalFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (EndsWithNoCase(name, kExtension) && it->is_regular_file(ec)) names.push_back(std::move(name));
  }
  // The folder's own order means nothing; the numbers give a stable one.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::pair(LeadingNumber(a).value_or(-1), std::string_view(a)) <
           std::pair(LeadingNumber(b).value_or(-1), std::string_view(b));
  });
  for (std::string& name : names) {
    MappedFile file = MapFileReadOnly(folder + name);
    if (!file) continue;
    std::span<const unsigned char> bytes = file.bytes();
    CalendarEntry entry =
        CalendarEntry::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    entry.presence = InLocal;
    entry.localFileName = std::move(name);
    entries_.push_back(std::move(entry));
  }
}

bool CalendarStore::Save(CalendarEntry& entry, int where, PhoneLink* link) {
  const std::string text = entry.ToText();
  if (where & InLocal) {
    std::string name = (entry.presence & InLocal) ? entry.localFileName : FreeName(InLocal);
    if (!WriteLocalFileWhole(LocalFolder() + name, text)) return false;
    if (!(entry.presence & InLocal)) {
      entry.presence |= InLocal;
      entry.localFileName = std::move(name);
    }
  }
  if ((where & OnPhone) && link) {
    std::string id = (entry.presence & OnPhone) ? entry.phoneId : FreeName(OnPhone);
    if (link->ExtensionDisabled) {
      const std::optional<int> index = LeadingNumber(id);
      if (!index || *index < 1 || !link->WriteCalendarObject(*index, Bytes(text))) return false;
    } else if (!link->PutFile(id, Bytes(text), {})) {
      return false;
    }
    if (!(entry.presence & OnPhone)) {
      entry.presence |= OnPhone;
      entry.phoneId = std::move(id);
    }
  }
  return true;
}

bool CalendarStore::Remove(std::size_t index, int where, PhoneLink* link) {
  if (index >= entries_.size()) return false;
  CalendarEntry& entry = entries_[index];
  if (where & entry.presence & InLocal) {
    // A file already gone is as good as deleted.
    if (::unlink((LocalFolder() + entry.localFileName).c_str()) != 0 && errno != ENOENT) return false;
    entry.presence &= ~InLocal;
    entry.localFileName.clear();
  }
  if ((where & entry.presence & OnPhone) && link) {
    if (link->ExtensionDisabled) {
      const std::optional<int> number = LeadingNumber(entry.phoneId);
      if (!number || *number < 1 || !link->WriteCalendarObject(*number, std::nullopt)) return false;
    } else if (!link->DeleteFile(entry.phoneId)) {
      return false;
    }
    entry.presence &= ~OnPhone;
    entry.phoneId.clear();
  }
  if (entry.presence == 0) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

void CalendarStore::MergeFromPhone(CalendarEntry entry) {
  if (entry.valid) {
    for (std::size_t i = entries_.size(); i-- > 0;) {
      CalendarEntry& local = entries_[i];
      if (local.presence != InLocal || !local.valid || !SameEvent(local, entry)) continue;
      local.presence |= entry.presence;
      local.phoneId = std::move(entry.phoneId);
      return;
    }
  }
  entries_.push_back(std::move(entry));
}

void CalendarStore::ForgetPhone(int mask) {
  for (std::size_t i = entries_.size(); i-- > 0;) {
    CalendarEntry& entry = entries_[i];
    if (!(entry.presence & mask)) continue;
    if (mask == (InLocal | OnPhone) || mask == entry.presence) {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    entry.presence &= ~mask;
    if (!(entry.presence & InLocal)) entry.localFileName.clear();
    if (!(entry.presence & OnPhone)) entry.phoneId.clear();
  }
}

std::string CalendarStore::FreeName(int purpose) const {
  std::unordered_set<std::string> taken;
  for (const CalendarEntry& entry : entries_)
    if (entry.presence & purpose) taken.insert(Lowered(purpose == InLocal ? entry.localFileName : entry.phoneId));
  for (int number = 1;; ++number) {
    std::string candidate = std::to_string(number) + std::string(kExtension);
    if (!taken.contains(candidate)) return candidate;
  }
}

std::size_t CalendarStore::Append(CalendarEntry entry) {
  entries_.push_back(std::move(entry));
  return entries_.size() - 1;
}

}  // namespace phonaria
