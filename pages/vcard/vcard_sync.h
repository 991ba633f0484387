// The contacts page's phone work, as functions of the store, the link and plain values (the
// worker runs them; the phone tests call them directly): reading either kind, and what the
// page needs to know before it writes to the phone.
#pragma once

#include <string_view>

#include "formats/contact_record.h"
#include "pages/contacts/contact_store.h"
#include "pages/contacts/phone_contacts.h"

namespace phonaria {

class PhoneLink;

// What was read from the phone since the start, per kind and phonebook storage. A storage
// counts as read only when every position of it was read: the program never writes where it
// has not seen what is there.
struct PhoneReadState {
  bool address_book = false;
  bool phone_memory = false;  // "ME"
  bool sim_card = false;      // "SM"

  // The phone was read for `kind` (for the phonebook: at least one storage).
  bool WasRead(int kind) const { return kind == kContactAddressBook ? address_book : phone_memory || sim_card; }
  // The phone side of `record` may be written.
  bool MayWrite(const ContactRecord& record) const {
    if (record.kind == kContactAddressBook) return address_book;
    return record.IsOnSim() ? sim_card : phone_memory;
  }
  void Forget(int kind) {
    if (kind == kContactAddressBook) address_book = false;
    else phone_memory = sim_card = false;
  }
};

// For the address book: the contact folder made current ("访问通讯录失败" when it cannot
// be). The phonebook needs nothing. False when the phone side cannot be reached.
bool OpenContactSide(PhoneLink& link, int kind);

// Reads `kind` from the phone into the store (whose phone side of that kind was forgotten)
// and marks in `read` what was read completely. Status texts tell the progress.
void ReadPhoneContacts(ContactStore& store, PhoneLink& link, int kind, PhoneReadState& read);

// True when every record of `kind` held only locally may be copied to the phone: the phone
// was read for its kind and storage.
bool MayCopyAllToPhone(const ContactStore& store, int kind, const PhoneReadState& read);

// Copies every valid local-only record of `kind` to the phone, in store order, telling the
// progress; the first failure ends the walk and gives false.
bool CopyAllToPhone(ContactStore& store, PhoneLink& link, int kind);

// "同步%s前必须先读出手机中%s。" for the kind.
std::string MustReadFirstText(int kind);

}  // namespace phonaria
