// The backup area "messages": the SIM's ("SM") and the phone's ("ME") message storage as the
// program's list files, readable by the short-message page (PDUs as held, service centre
// and status kept), and every message once more as the XML list other phones import and as
// CSV, linked parts joined and senders named from contacts/contacts.vcf of the same archive.
#pragma once

#include "pages/backup/backup_session.h"

namespace phonaria {

inline constexpr char kSimMessagesPath[] = "messages/sim.sml";
inline constexpr char kPhoneMessagesPath[] = "messages/phone.sml";
inline constexpr char kMessagesXmlPath[] = "messages/messages.xml";
inline constexpr char kMessagesCsvPath[] = "messages/messages.csv";
// Written by the "contacts" area, which runs before this one.
inline constexpr char kContactsVCardPath[] = "contacts/contacts.vcf";

class MessagesArea : public BackupArea {
 public:
  std::string_view name() const override { return "messages"; }
  // Reads both storages again on every run (a listing is cheap); a file whose bytes are
  // unchanged is left as it is. The XML and CSV also hold the message files of the phone's
  // "\SMS" folder that the "files" area put into the archive (read from there, not again
  // from the phone), as the short-message page shows that folder as a list of its own.
  // A storage the phone will not list (a plain modem refuses "^SMGL") leaves the area
  // incomplete, its list file and the exports as an earlier run wrote them.
  AreaResult Run(BackupSession& session) override;
};

}  // namespace phonaria
