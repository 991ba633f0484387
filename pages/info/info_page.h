// The information page ("info", index 0): the phone's identity and state, the
// connection test, the phone clock with its two synchronisations, the connection
// settings form and a short help text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/page_module.h"
#include "pages/info/info_view.h"
#include "phone/folder_entry.h"

namespace phonaria {

// Where the Internet clock is taken from: [Settings] TimeServer and TimeServerPort.
struct TimeServerAddress {
  std::string host;
  int port = 13;
};
TimeServerAddress LoadTimeServerAddress();

class InfoPage : public PageModule {
 public:
  std::optional<std::string> Command(std::string_view command, bool execute) override;
  void Render() override;

  // Kept between visits.
  PhoneReadings readings;
  int InfoMode = kInfoReadings;
  DetectionTable detection;
  SystemTime PhoneClock;

 private:
  void ReadInformationTask();
  void DetectTask();
  void ReadClockTask();
  void SyncLocalTask();
  void SyncInternetTask();
  void SelectPort(std::string_view number);
};

std::unique_ptr<PageModule> MakeInfoPage();

}  // namespace phonaria
