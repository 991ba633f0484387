// A store of 5,000 address-book records (Chinese and Latin names): LookupName per number (hits
// and misses, and the first lookup after a change, which rebuilds the index), and the
// contacts page's order and document (as the page renders it, then encoded as served).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/text_encoding.h"
#include "pages/contacts/contact_store.h"
#include "pages/vcard/vcard_view.h"

namespace {

using Clock = std::chrono::steady_clock;
using phonaria::ContactRecord;

// Setup and checks both derive from this count: 5000 records give 2500 numbers to find and 2500
// strangers.
constexpr int kRecords = 5000;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// Takes its own copy, so sorting leaves the caller's samples in order. The vector must not be
// empty. With an even count it returns the upper of the two middle values: for 20 rounds, index
// 10.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Fill(phonaria::ContactStore& store) {
  for (int i = 0; i < kRecords; ++i) {
    ContactRecord r;
    r.kind = phonaria::kContactAddressBook;
    // 7919 shares no factor with 5000, so the remainders run through 0 to 4999 once each in
    // scrambled order: 0, 2919, 838 and so on. Names are therefore unique and the sort does not
    // get them already ordered.
    r.name = (i % 3 == 0 ? "联系人" : "Contact ") + std::to_string(i * 7919 % kRecords);
    r.vip = i % 11 == 0;
    r.homePhone = "010-" + std::to_string(60000000 + i);
    r.mobilePhone = "139" + std::to_string(10000000 + i);
    r.email = "c" + std::to_string(i) + "@example.com";
    r.organisation = "公司 <" + std::to_string(i % 50) + ">";
    // The | binds tighter than ?:, so multiples of 5 get OnPhone alone, and the rest get InLocal,
    // with OnPhone added for multiples of 3. Record 3 has both flags, record 15 only OnPhone.
    r.presence = i % 5 == 0 ? phonaria::OnPhone : phonaria::InLocal | (i % 3 == 0 ? phonaria::OnPhone : 0);
    store.Append(std::move(r));
  }
}

}  // namespace

int main() {
  phonaria::ContactStore store;
  Fill(store);

  // Numbers as messages bring them: international form of stored mobiles, and strangers.
  std::vector<std::string> hits, misses;
  for (int i = 0; i < kRecords; i += 2) hits.push_back("+86139" + std::to_string(10000000 + i));
  // No stored mobile starts with 137, so none of these should be named.
  for (int i = 0; i < kRecords / 2; ++i) misses.push_back("+86137" + std::to_string(20000000 + i));

  store.Edit(0);  // the next lookup rebuilds the index
  auto t0 = Clock::now();
  // The result is kept and checked later, so a failed first lookup fails the run instead of
  // passing as a fast time.
  bool found = store.LookupName(hits[0]).has_value();
  const double first_ms = Ms(t0);

  constexpr int kRounds = 20;
  std::vector<double> hit_ns, miss_ns;
  std::size_t named = 0;
  for (int round = 0; round < kRounds; ++round) {
    t0 = Clock::now();
    for (const std::string& n : hits) named += store.LookupName(n).has_value();
    // Milliseconds times 1e6 are nanoseconds, shared over the batch: 0.5 ms for 2500 numbers is
    // 200 ns each.
    hit_ns.push_back(Ms(t0) * 1e6 / static_cast<double>(hits.size()));
    t0 = Clock::now();
    for (const std::string& n : misses) named += store.LookupName(n).has_value();
    miss_ns.push_back(Ms(t0) * 1e6 / static_cast<double>(misses.size()));
  }
  // Only the hits may add to the count, so 2500 numbers over 20 rounds must give exactly 50000. A
  // lost hit or a named stranger changes the total.
  if (!found || named != hits.size() * kRounds) {
    std::fprintf(stderr, "lookups went wrong (%zu named)\n", named);
    return 1;
  }

  std::vector<double> sort_ms, render_ms, encode_ms;
  std::size_t utf8_bytes = 0, served_bytes = 0;
  phonaria::VCardPageState state;
  state.kind = phonaria::kContactAddressBook;
  state.phone_read = true;
  for (int round = 0; round < kRounds; ++round) {
    t0 = Clock::now();
    // The order is a list of record indices, which the page then follows, so the sort has to
    // finish before rendering and is timed apart from it.
    const std::vector<std::size_t> order = phonaria::SortedOrder(store.records(), 3, true, state.kind);
    sort_ms.push_back(Ms(t0));
    t0 = Clock::now();
    const std::string html = phonaria::VCardPageHtml(state, store.records(), order);
    render_ms.push_back(Ms(t0));
    t0 = Clock::now();
    served_bytes = phonaria::Utf8ToGbk(html).size();
    encode_ms.push_back(Ms(t0));
    utf8_bytes = html.size();
  }

  std::printf("store of %d address-book records\n", kRecords);
  std::printf("LookupName: first after a change (index rebuilt) %.3f ms; hit median %.0f ns, miss median %.0f ns per number\n",
              first_ms, Median(hit_ns), Median(miss_ns));
  std::printf("contacts page of %d address-book rows: %zu bytes UTF-8, %zu bytes served\n", kRecords, utf8_bytes,
              served_bytes);
  std::printf("order (VIP, then name in GBK order): median %.2f ms; document: median %.2f ms; encode: median %.2f ms "
              "(%d rounds)\n",
              Median(sort_ms), Median(render_ms), Median(encode_ms), kRounds);
  return 0;
}
