#include "phone/sms_storage.h"

#include "phone/phone_link.h"

namespace phonaria {

std::optional<std::vector<SmsMessage>> ListStoredMessages(PhoneLink& link) {
  std::optional<std::vector<ListedMessage>> listed = link.ListMessages(SmsListFilter::kAll);
  if (!listed) return std::nullopt;
  std::vector<SmsMessage> messages;
  for (const ListedMessage& entry : *listed) {
    SmsMessage message;
    if (!message.FromBytes(entry.pdu, entry.status, SmsLayout::Pdu)) continue;
    // A report the phone lists as unread stays unread, as the hex reader keeps it.
    if (message.status == SmsStatus::StatusReport && entry.status == SmsStatus::Unread)
      message.status = SmsStatus::UnreadStatusReport;
    message.index = entry.index;
    messages.push_back(std::move(message));
  }
  return messages;
}

}  // namespace phonaria
