// The content cell of one message: each part's text with the markers of its user-data
// header (which part of a linked message it is, where its EMS sounds, pictures and objects
// sit). The header is outside data: its positions only choose where an icon goes between
// pieces of escaped text, never inside markup.
#pragma once

#include <string>

#include "formats/sms_pdu.h"

namespace phonaria {

// The cell's HTML: per part "<sup>seq/total</sup>" for each concatenation element, then the
// text HTML-escaped with its line breaks as "<br>" and the icons placed at their character
// positions (clamped to the text, in position order; equal positions keep header order);
// parts joined by "<br>"; "[无]" when there is nothing at all.
std::string MessageCellHtml(const SmsMessage& message);

}  // namespace phonaria
