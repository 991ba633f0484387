#include "pages/help/help_page.h"

#include "pages/help/news_fetch.h"

#include "app/view.h"

namespace phonaria {

namespace {

// Defaults of the [Help] settings; the maker's real hosts are configured there.
constexpr std::string_view kDefaultServer = "http://www.ostrelo.example";
constexpr std::string_view kDefaultHome = "http://www.ostrelo.example/";
constexpr std::string_view kDefaultForum = "http://www.ostrelo.example/forum/";
constexpr std::string_view kDefaultGuestbook = "http://www.ostrelo.example/vextra/guestbook";

constexpr std::string_view kFailedNotice = "<font color=\"#808080\">无法连接到网络</font>";

struct FetchCommand {
  std::string_view command;
  std::string_view label;
  std::string_view topic;  // empty: shows the version page
};

constexpr FetchCommand kCommands[] = {
    {"version", "版本信息", ""},
    {"get=lastversion", "检查最新版本", "version"},
    {"get=news", "最新消息", "news"},
    {"get=faq", "常见问题", "faq"},
    {"get=link", "友情链接", "link"},
};

// The fragment of `topic` as the page shows it, or the failure notice when the server
// cannot be reached. Downloaded into memory rather than a temporary file: nothing in the
// shared temporary folder can be raced or swapped, and the fragment is small.
std::string FetchFragment(std::string_view topic) {
  const std::string address = HelpFetchAddress(LoadHelpAddresses().server, topic);
  if (std::optional<std::string> body = FetchUrl(address)) {
    std::string fragment = NewsFragmentFromDownload(*body);
    SetStatusText("");
    return fragment;
  }
  SetStatusText("连接网络失败");
  return std::string(kFailedNotice);
}

}  // namespace

HelpAddresses LoadHelpAddresses() {
  Settings& s = Settings::Global();
  return {s.GetString("Help", "Server", kDefaultServer), s.GetString("Help", "HomePage", kDefaultHome),
          s.GetString("Help", "ForumPage", kDefaultForum), s.GetString("Help", "GuestbookPage", kDefaultGuestbook)};
}

HelpPage::HelpPage() {
  std::vector<PageCommand> commands;
  for (const FetchCommand& c : kCommands) {
    commands.push_back({c.command, c.label, [this, topic = c.topic](std::string_view) -> Reply {
                          if (topic.empty()) {
                            fetched_.reset();
                            return Outcome::kRedraw;
                          }
                          return Reply::Work([topic] { return FetchFragment(topic); },
                                             [this](std::string fragment) {
                                               fetched_ = std::move(fragment);
                                               return Outcome::kRedraw;
                                             });
                        }});
  }
  SetCommands(std::move(commands));
}

std::string HelpPage::Document() const {
  HelpModel model{.fetched = fetched_, .addresses = LoadHelpAddresses(), .features = {}};
  // Every page of the table says what it does; the list follows the table.
  if (const View* shown_in = view()) {
    for (const PageEntry& entry : shown_in->pages()) {
      if (entry.feature.empty()) continue;
      std::string address;
      if (!entry.feature_command.empty()) address = "/" + std::string(entry.key) + "/" + std::string(entry.feature_command);
      model.features.push_back({.name = entry.toolbar_prompt, .text = entry.feature, .address = std::move(address)});
    }
  }
  return HelpPageHtml(model);
}

std::unique_ptr<PageModule> MakeHelpPage() { return std::make_unique<HelpPage>(); }

}  // namespace phonaria
