/*
 * Ties each picture to its file through one compile-time table indexed by the enum value. The list
 * of all pictures, the file path, the short name and the image tag are all derived from that
 * table. A lookup is a plain index and not a search, so the rows must keep the enum's order, which
 * is checked while compiling.
 */
#include "app/kit/pictures.h"

#include <array>
#include <cstddef>

namespace phonaria {

namespace {

struct PictureFileEntry {
  Picture picture;
  std::string_view file;
};

// In the enum's order.
constexpr auto kPictureFiles = std::to_array<PictureFileEntry>({
    {Picture::Phone, "bitmap/phone.png"},
    {Picture::SortUp, "bitmap/sort-up.png"},
    {Picture::SortDown, "bitmap/sort-down.png"},
    {Picture::Bullet, "bitmap/bullet.png"},
    {Picture::Folder, "bitmap/folder.png"},
    {Picture::PhoneSmall, "bitmap/phone-small.png"},
    {Picture::Bell, "bitmap/bell.png"},
    {Picture::BoxChecked, "bitmap/box-checked.png"},
    {Picture::BoxUnchecked, "bitmap/box-unchecked.png"},
    {Picture::TreeFolderClosed, "bitmap/tree-folder-closed.png"},
    {Picture::TreeFolderOpen, "bitmap/tree-folder-open.png"},
    {Picture::PicturePlaceholder, "bitmap/picture-placeholder.png"},
    {Picture::EnvelopeClosed, "bitmap/envelope-closed.png"},
    {Picture::EnvelopeOpen, "bitmap/envelope-open.png"},
    {Picture::EnvelopeOpenOdd, "bitmap/envelope-open-odd.png"},
    {Picture::EmsPicture, "bitmap/ems-picture.png"},
    {Picture::EmsSound, "bitmap/ems-sound.png"},
    {Picture::EmsObject, "bitmap/ems-object.png"},
    {Picture::BatteryLeftEmpty, "info/battery-left-empty.png"},
    {Picture::BatteryLeftFull, "info/battery-left-full.png"},
    {Picture::BatterySegmentEmpty, "info/battery-segment-empty.png"},
    {Picture::BatterySegmentFull, "info/battery-segment-full.png"},
    {Picture::BatterySegmentEdge, "info/battery-segment-edge.png"},
    {Picture::BatteryRightEmpty, "info/battery-right-empty.png"},
    {Picture::BatteryRightFull, "info/battery-right-full.png"},
    {Picture::Signal0, "info/signal-0.png"},
    {Picture::Signal1, "info/signal-1.png"},
    {Picture::Signal2, "info/signal-2.png"},
    {Picture::Signal3, "info/signal-3.png"},
    {Picture::Signal4, "info/signal-4.png"},
});

constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < kPictureFiles.size(); ++i)
    if (static_cast<std::size_t>(kPictureFiles[i].picture) != i) return false;
  // Signal4 is taken as the last enumerator, so a picture added after it must take its place here
  // as well as get a row.
  return static_cast<std::size_t>(Picture::Signal4) + 1 == kPictureFiles.size();
}
static_assert(InEnumOrder(), "one row per picture, in the enum's order");

// Has static storage, so the span that AllPictures returns stays valid for the whole run.
constexpr auto kAllPictures = [] {
  std::array<Picture, kPictureFiles.size()> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = kPictureFiles[i].picture;
  return all;
}();

}  // namespace

std::span<const Picture> AllPictures() { return kAllPictures; }

// The index is not checked: the value must be one of the enumerators.
std::string_view PictureFile(Picture picture) { return kPictureFiles[static_cast<std::size_t>(picture)].file; }

std::string_view PictureName(Picture picture) {
  std::string_view name = PictureFile(picture);
  // For info/signal-0.png the slash is at 4, so five characters go and signal-0.png is left; its
  // last dot is at 8, which leaves signal-0. Without a slash, npos + 1 wraps to 0 and nothing is
  // cut.
  name.remove_prefix(name.rfind('/') + 1);
  return name.substr(0, name.rfind('.'));
}

// The extra text goes in unescaped after a space, so it must already be finished attribute text.
std::string PictureTag(Picture picture, std::string_view extra) {
  std::string tag = "<img src='/res/";
  tag += PictureFile(picture);
  tag += "' border=0";
  if (!extra.empty()) {
    tag += " ";
    tag += extra;
  }
  tag += ">";
  return tag;
}

}  // namespace phonaria
