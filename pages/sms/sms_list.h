// The message list the short-message page shows: the messages in the order they were read,
// where they came from, the count per status, and their display order under a sort.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "formats/sms_pdu.h"

namespace phonaria {

// Where the list came from (the value is what a list file stores as its source).
enum class SmsSource : int {
  kHelpShown = -1,      // the help text is shown instead of a list
  kLocalFiles = 0,      // a list file, one message file or a folder of them
  kPhoneStorage = 1,    // the phone's message storage (phone memory or SIM)
  kPhoneSmsFolder = 2,  // the files of the phone's "\SMS" folder
};

// The sortable columns; any other number sorts as kNumber.
enum SmsColumn : int { kColumnStatus = 0, kColumnNumber = 1, kColumnTime = 2, kColumnReference = 4,
                       kColumnFileName = 5, kColumnFileTime = 6 };

class SmsList {
 public:
  // Empties the list: messages, counts, caption, the name and reference marks; the source
  // becomes kLocalFiles.
  void Clear();
  // Appends a message (counted under its status).
  void Add(SmsMessage message);

  const std::vector<SmsMessage>& messages() const { return messages_; }
  std::size_t size() const { return messages_.size(); }
  bool empty() const { return messages_.empty(); }
  // Messages per status 0..5; an unread status report counts under 5.
  const std::array<int, 6>& status_counts() const { return counts_; }
  // A message has a file name / a reference (their columns may be shown).
  bool any_name() const { return any_name_; }
  bool any_reference() const { return any_reference_; }

  // The first message with `index`, or nullptr.
  const SmsMessage* Find(int index) const;
  // Removes every message with `index`; how many went.
  std::size_t RemoveIndex(int index);
  // Removes the messages at these positions of messages().
  void RemoveAt(const std::vector<std::size_t>& positions);
  // Every message with `index` becomes read (an unread status report a read one) / sent.
  void MarkRead(int index);
  void MarkSent(int index);

  // Builds the display order for `column`: first a sent message without a time takes the
  // time of the first status report carrying its reference; then the messages are ordered
  // by the column's chain of keys, equal ones in read order.
  void Sort(int column, bool ascending);
  // Positions in messages(), in display order (as of the last Sort).
  const std::vector<std::size_t>& shown() const { return shown_; }

  SmsSource source = SmsSource::kLocalFiles;
  std::string caption;         // the grey line under the table (outside text: escaped when shown)
  int phone_total = 0;         // storage capacity at the last storage read
  bool use_phone_memory = true;  // the last storage read was the phone's ("ME"), not the SIM's

 private:
  void Recount();
  void SetStatus(int index, int status, int report_status);

  std::vector<SmsMessage> messages_;
  std::vector<std::size_t> shown_;
  std::array<int, 6> counts_ = {};
  bool any_name_ = false;
  bool any_reference_ = false;
};

// The count slot of a status: 6 counts under 5, anything outside 0..6 under 0.
int StatusCountSlot(int status);
// True for both kinds of status report.
bool IsStatusReport(int status);

}  // namespace phonaria
