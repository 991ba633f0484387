// A phone-book record as the contact tests write it: a name, its number and where it is
// kept ("手机", "SIM卡").
#pragma once

#include <string>
#include <utility>

#include "pages/contacts/contact_store.h"

namespace phonaria {

inline ContactRecord Entry(std::string name, std::string number, std::string location = "手机") {
  ContactRecord record;
  record.kind = kContactPhonebook;
  record.name = std::move(name);
  record.homePhone = std::move(number);
  record.location = std::move(location);
  return record;
}

}  // namespace phonaria
