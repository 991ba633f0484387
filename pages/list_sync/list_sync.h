// Pieces shared by the list pages whose records are held locally, on the phone, or both
// (contacts, calendar): the linked columns of their tables, whether a row is drawn as
// differing, the number a record's file name or phone id starts with, and the walks over a
// whole store (copy to the phone, delete all).
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/contact_record.h"  // presence bits InLocal / OnPhone

namespace phonaria {

class PhoneLink;

// The links of a list table's columns (ListTable): its first three columns are check marks
// toggling the local copy, the phone copy and `third` ("/<page>/<command>="), the fourth
// opens the record ("/<page>/id="), and the rest are plain.
std::vector<std::string> PresenceLinks(std::string_view page_key, std::string_view third);

// A row is drawn as differing once the phone was read and the record is not on both sides.
bool RowDiffers(bool phone_read, int presence);

// The decimal number a name starts with ("12.vcs" -> 12); nullopt when it starts with no
// digit, so that a malformed id never stands for object or position 0.
std::optional<int> LeadingNumber(std::string_view name);

// The walks work on any store with size(), operator[], Edit(i), Save(record, where, link)
// and Remove(i, where, link); `take(record)` says which records the walk covers and
// `progress(k, total)` is told before each of them.

// Copies every valid local-only record the walk covers to the phone, in store order; the
// first failure ends the walk with false.
template <typename Store, typename Take, typename Progress>
bool CopyLocalOnlyToPhone(Store& store, PhoneLink& link, Take take, Progress progress) {
  int total = 0;
  for (std::size_t i = 0; i < store.size(); ++i) total += take(store[i]) ? 1 : 0;
  int k = 0;
  for (std::size_t i = 0; i < store.size(); ++i) {
    if (!take(store[i])) continue;
    progress(++k, total);
    if (store[i].valid && store[i].presence == InLocal && !store.Save(store.Edit(i), OnPhone, &link)) return false;
  }
  return true;
}

// Deletes every record the walk covers, from the last to the first, on every side it is
// held (the phone side only with a link).
template <typename Store, typename Take, typename Progress>
void RemoveAll(Store& store, PhoneLink* link, Take take, Progress progress) {
  int total = 0;
  for (std::size_t i = 0; i < store.size(); ++i) total += take(store[i]) ? 1 : 0;
  int k = 0;
  for (std::size_t i = store.size(); i-- > 0;) {
    if (!take(store[i])) continue;
    progress(++k, total);
    store.Remove(i, store[i].presence, link);
  }
}

// The positions 0..count-1 in display order: `compare(a, b)` is a three-way comparison of two
// positions; equal ones keep their order, and a descending order reverses only the comparison.
template <typename Compare>
std::vector<std::size_t> SortedOrder(std::size_t count, Compare compare, bool ascending) {
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int c = compare(a, b);
    return ascending ? c < 0 : c > 0;
  });
  return order;
}

}  // namespace phonaria
