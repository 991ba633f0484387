// The short-message export: the XML list that Android's SMS backup-and-restore
// tools import, and a CSV file of the same fields. Both are UTF-8.
#pragma once

#include <span>
#include <string>

#include "formats/date_time.h"

namespace phonaria {

// One message as exported; linked parts are already joined.
struct SmsExportRecord {
  std::string number;         // originator of a received message, destination of a sent one
  DateTime time;              // local wall-clock time, four-digit year; month 0 = unknown
  std::string text;
  bool sent = false;
  bool read = true;
  std::string contactName;    // empty when the number has no contact
  std::string serviceCentre;  // empty when unknown
};

// "yyyy-mm-dd hh:mm:ss" of a record's time; empty when unknown.
std::string SmsExportReadableDate(const DateTime& local);

// Milliseconds since the epoch of a local time under the system's time-zone
// rules; 0 when the time is unknown.
long long SmsExportEpochMs(const DateTime& local);

// The XML list: the declaration, then <smses count="N"> with one <sms .../>
// per record, one a line. type is 1 received, 2 sent; read is 1 or 0 (sent
// messages are read); date is SmsExportEpochMs; an unknown service centre is
// "null" and an unknown contact "(Unknown)", as those tools write them.
// Attribute values are escaped (line breaks as &#10;, &#13;), invalid UTF-8
// becomes U+FFFD, and characters XML does not allow are dropped.
std::string WriteSmsBackupXml(std::span<const SmsExportRecord> records);

// The CSV file: a header line "type,address,contact_name,date,readable_date,
// body,read,service_center", then a line per record with the XML's values
// (empty where unknown). A field holding a comma, a quote or a line break is
// quoted, quotes doubled; lines end in CR LF; texts are cleaned as for the XML.
std::string WriteSmsCsv(std::span<const SmsExportRecord> records);

}  // namespace phonaria
