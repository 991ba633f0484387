/*
 * Cuts a composed text into pieces and hands each piece for each recipient to the phone, carrying
 * on after a failure and adding up the outcome. The end text extends the last progress text, so it
 * names the last piece and recipient tried.
 */
#include "pages/sms/sms_send.h"

#include "app/ui.h"
#include "formats/sms_pdu.h"
#include "pages/recipients/recipient_groups.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

std::string_view ActionWord(StoreMode action) {
  switch (action) {
    case StoreMode::kWrite: return "保存";
    case StoreMode::kSend: return "发送";
    case StoreMode::kWriteThenSend: return "保存并发送";
  }
  // Reached only by a value outside the three enumerators.
  return "发送";
}

}  // namespace

SendReport SendMessages(PhoneLink& link, const ComposedMessage& message, const NameLookup& lookup) {
  SendReport report;
  // Judged on the whole text rather than per piece, so all pieces are encoded with the same flag.
  const bool seven_bit = IsSevenBitText(message.text);
  const std::vector<std::string> pieces = SplitForSending(message.text);
  const std::vector<std::string> recipients = SplitRecipients(message.recipients);
  // An empty text is one empty message, counted as none.
  const std::size_t total = message.text.empty() ? 0 : pieces.size();
  std::string progress;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    for (const std::string& recipient : recipients) {
      const std::vector<std::uint8_t> pdu = EncodeSmsSubmit(recipient, pieces[k], message.request_report,
                                                            message.validity_index, seven_bit, message.flash);
      // An empty recipient is not looked up; without a name, the progress text shows the recipient
      // as entered.
      const std::optional<std::string> name = recipient.empty() ? std::nullopt : lookup(recipient);
      progress = std::string(ActionWord(message.action)) + "短消息(" + std::to_string(k + 1) + "/" +
                 std::to_string(total) + ") " + name.value_or(recipient) + "...";
      SetStatusText(progress);
      if (!pdu.empty() && link.StoreMessage(pdu, message.action)) {
        ++report.succeeded;
        // Set only after a success, and not for a plain send, which is not a request to store.
        if (message.action != StoreMode::kSend) report.stored = true;
      } else {
        ++report.failed;
      }
    }
  }
  if (report.failed == 0) {
    report.text = progress + "成功";
  } else if (report.succeeded == 0) {
    report.text = progress + "失败";
  } else {
    // Counts are per piece and recipient: 2 pieces to 3 recipients make 6 attempts, so one failure
    // reads 5 succeeded, 1 failed.
    report.text = progress + "成功" + std::to_string(report.succeeded) + "条, 失败" + std::to_string(report.failed) + "条";
  }
  SetStatusText(report.text);
  return report;
}

}  // namespace phonaria
