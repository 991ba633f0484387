/*
 * Keeps the messages in read order in one vector and the display order as a second vector of
 * positions, so sorting moves no message. Counts grow with each append and are rebuilt after a
 * removal or a status change. A removal shifts positions and therefore puts the display back to
 * read order, and an append lands at its end; the caller has to sort again to restore the column
 * order.
 */
#include "pages/sms/sms_list.h"

#include <algorithm>
#include <cstring>

namespace phonaria {

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

int CompareStatus(const SmsMessage& a, const SmsMessage& b) { return Sign(a.status - b.status); }
// Compared character by character as text, not by value: "10" comes before "9".
int CompareNumber(const SmsMessage& a, const SmsMessage& b) { return Sign(a.number.compare(b.number)); }
int CompareTime(const SmsMessage& a, const SmsMessage& b) { return CompareDateTime(a.time, b.time); }
int CompareReference(const SmsMessage& a, const SmsMessage& b) { return Sign(int{a.reference} - int{b.reference}); }

using Key = int (*)(const SmsMessage&, const SmsMessage&);

// The chain of keys of a column; the first that differs decides.
std::array<Key, 4> KeysOf(int column) {
  // Each chain holds the same four keys in a different order, so two messages tie only when all
  // four are equal. The file name and file time columns have no key of their own and take the
  // default chain.
  switch (column) {
    case kColumnStatus:
      return {CompareStatus, CompareNumber, CompareTime, CompareReference};
    case kColumnTime:
      return {CompareTime, CompareReference, CompareNumber, CompareStatus};
    case kColumnReference:
      return {CompareReference, CompareNumber, CompareTime, CompareStatus};
    default:
      return {CompareNumber, CompareTime, CompareReference, CompareStatus};
  }
}

}  // namespace

// Guards the index into the six counters: -1 or 9 ends in the Unknown slot instead of outside the
// array.
int StatusCountSlot(int status) {
  if (status == SmsStatus::UnreadStatusReport) return SmsStatus::StatusReport;
  return status >= 0 && status <= SmsStatus::StatusReport ? status : SmsStatus::Unknown;
}

bool IsStatusReport(int status) {
  return status == SmsStatus::StatusReport || status == SmsStatus::UnreadStatusReport;
}

void SmsList::Clear() {
  messages_.clear();
  shown_.clear();
  counts_ = {};
  any_name_ = any_reference_ = false;
  caption.clear();
  source = SmsSource::kLocalFiles;
}

void SmsList::Add(SmsMessage message) {
  ++counts_[StatusCountSlot(message.status)];
  any_name_ = any_name_ || !message.name.empty();
  any_reference_ = any_reference_ || message.reference != 0;
  // The position of the new message is the size before it is appended, so this line must come
  // before the push_back.
  shown_.push_back(messages_.size());
  messages_.push_back(std::move(message));
}

// The pointer leads into the vector, so it must not be kept across an Add or a removal.
const SmsMessage* SmsList::Find(int index) const {
  auto found = std::find_if(messages_.begin(), messages_.end(), [index](const SmsMessage& m) { return m.index == index; });
  return found == messages_.end() ? nullptr : &*found;
}

void SmsList::Recount() {
  counts_ = {};
  for (const SmsMessage& m : messages_) ++counts_[StatusCountSlot(m.status)];
}

std::size_t SmsList::RemoveIndex(int index) {
  const std::size_t removed = std::erase_if(messages_, [index](const SmsMessage& m) { return m.index == index; });
  // When nothing matched, the current display order is still valid and stays.
  if (removed) {
    Recount();
    shown_.clear();
    for (std::size_t i = 0; i < messages_.size(); ++i) shown_.push_back(i);
  }
  return removed;
}

void SmsList::RemoveAt(const std::vector<std::size_t>& positions) {
  // Marking first lets the positions come in any order, repeated or out of range: with four
  // messages, {2, 0, 2, 9} keeps those at 1 and 3.
  std::vector<bool> gone(messages_.size(), false);
  for (std::size_t p : positions)
    if (p < gone.size()) gone[p] = true;
  std::vector<SmsMessage> kept;
  for (std::size_t i = 0; i < messages_.size(); ++i)
    if (!gone[i]) kept.push_back(std::move(messages_[i]));
  messages_ = std::move(kept);
  Recount();
  shown_.clear();
  for (std::size_t i = 0; i < messages_.size(); ++i) shown_.push_back(i);
}

// A status report takes `report_status` and any other message `status`, so one call serves both
// kinds. The counts are rebuilt because a change can move a message to another slot.
void SmsList::SetStatus(int index, int status, int report_status) {
  for (SmsMessage& m : messages_)
    if (m.index == index) m.status = IsStatusReport(m.status) ? report_status : status;
  Recount();
}

void SmsList::MarkRead(int index) { SetStatus(index, SmsStatus::Read, SmsStatus::StatusReport); }

void SmsList::MarkSent(int index) { SetStatus(index, SmsStatus::Sent, SmsStatus::Sent); }

void SmsList::Sort(int column, bool ascending) {
  // Times are filled in before sorting because the time key reads them. Reference 0 links nothing
  // and is skipped. The time is written into the message itself, so it outlasts this sort.
  for (const SmsMessage& report : messages_) {
    if (!IsStatusReport(report.status) || report.reference == 0) continue;
    auto sent = std::find_if(messages_.begin(), messages_.end(), [&report](const SmsMessage& m) {
      return m.status == SmsStatus::Sent && m.reference == report.reference && !m.time.IsSet();
    });
    if (sent != messages_.end()) sent->time = report.time;
  }
  const std::array<Key, 4> keys = KeysOf(column);
  shown_.clear();
  for (std::size_t i = 0; i < messages_.size(); ++i) shown_.push_back(i);
  std::stable_sort(shown_.begin(), shown_.end(), [&](std::size_t a, std::size_t b) {
    for (Key key : keys) {
      const int order = key(messages_[a], messages_[b]);
      // Descending flips the test instead of reversing the finished order, so equal messages keep
      // their read order both ways. Equal keys must never yield true, or the comparison would
      // break the strict ordering that stable_sort requires.
      if (order != 0) return ascending ? order < 0 : order > 0;
    }
    return false;
  });
}

}  // namespace phonaria
