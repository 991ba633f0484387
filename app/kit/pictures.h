// The pictures the pages show, by what they show: each is one PNG file under res/ (served
// at /res/), named in one table.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace phonaria {

enum class Picture {
  // Shared by the pages.
  Phone,               // the phone in the left column of every page
  SortUp,              // the sorted column's mark, ascending
  SortDown,            // ... descending
  Bullet,              // the dot before a link or an item
  Folder,              // the column of entries kept on the computer
  PhoneSmall,          // the column of entries kept on the phone
  Bell,                // the calendar's alarm column
  BoxChecked,          // a list row's chosen box
  BoxUnchecked,        // ... and its empty box
  TreeFolderClosed,    // a folder of the explorer's tree and the file dialog
  TreeFolderOpen,      // the folder being shown
  PicturePlaceholder,  // a picture that cannot be drawn
  EnvelopeClosed,      // a message not read or not sent
  EnvelopeOpen,        // a message read, on an even row
  EnvelopeOpenOdd,     // ... on an odd row
  EmsPicture,          // a picture inside a message
  EmsSound,            // a sound inside a message
  EmsObject,           // any other object inside a message
  // The information page's battery gauge, drawn from its pieces.
  BatteryLeftEmpty,
  BatteryLeftFull,
  BatterySegmentEmpty,
  BatterySegmentFull,
  BatterySegmentEdge,  // the segment the charge ends in
  BatteryRightEmpty,
  BatteryRightFull,
  // The information page's signal strength: no bars (a cross) up to four.
  Signal0,
  Signal1,
  Signal2,
  Signal3,
  Signal4,
};

// Every picture, once.
std::span<const Picture> AllPictures();

// The file under res/, e.g. "bitmap/bell.png".
std::string_view PictureFile(Picture picture);

// The file's name without its folder and ending, e.g. "bell".
std::string_view PictureName(Picture picture);

// "<img src='/res/<file>' border=0 EXTRA>" (without EXTRA: "... border=0>").
std::string PictureTag(Picture picture, std::string_view extra = {});

}  // namespace phonaria
