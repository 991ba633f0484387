// The information page ("info", index 0): the phone's identity and state, the
// connection test, the phone clock with its two synchronisations, the connection
// settings form and a short help text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/page.h"
#include "pages/info/info_view.h"
#include "phone/folder_entry.h"

namespace phonaria {

class PhoneLink;

// Where the Internet clock is taken from: [Settings] TimeServer and TimeServerPort.
struct TimeServerAddress {
  std::string host;
  int port = 13;
};
TimeServerAddress LoadTimeServerAddress();

// The data-folder picker, linked from several pages' help as "/settings=systemfolder".
inline constexpr std::string_view kSystemFolderCommand = "settings=systemfolder";

class InfoPage : public PageModule {
 public:
  InfoPage();
  std::string Document() const override;

 private:
  Reply ReadInformation();
  Reply Detect();
  Reply ReadClock();
  Reply SyncInternet();
  void SelectPort(std::string_view number);
  // The connection-settings form posted to "setport" (its urlencoded body).
  Outcome ApplySettingsForm(std::string_view posted);
  Outcome PickSystemFolder();

  // Kept between visits.
  PhoneReadings readings_;
  int mode_ = kInfoReadings;
  DetectionTable detection_;
  SystemTime phone_clock_;
};

std::unique_ptr<PageModule> MakeInfoPage();

}  // namespace phonaria
