/*
 * Holds one shared PhoneSeam whose hooks stay empty until installed.
 */
#include "app/phone_seam.h"

namespace phonaria {

PhoneSeam& PhoneLinkSeam() {
  static PhoneSeam seam;
  return seam;
}

}  // namespace phonaria
