/*
 * Checks the way of a help topic from address to displayable fragment: building the address,
 * downloading under limits and turning the received bytes into clean text. The address and
 * clean-up tests are pure calls, while the download tests run against an HTTP server on its own
 * thread, which the fixture starts before each test and joins afterwards. Its handlers offer a
 * good answer, an error, a late and a large body, and redirects to allowed and refused targets. A
 * refused or failed download shows as std::nullopt, so no error text can pass for news.
 */
#include "pages/help/news_fetch.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/unanswered_port.h"

namespace phonaria {
namespace {

// A local stand-in for the maker's server on a free port.
class NewsServer : public ::testing::Test {
 protected:
  // Handlers are registered before the listening thread starts. Those that need port_ capture this
  // and read it when a request comes, because the port is known only after the bind below.
  void SetUp() override {
    server_.Get("/vextra/check.asp", [](const httplib::Request& req, httplib::Response& res) {
      // Echoing both parameters lets a test see from the body alone which topic and version were
      // requested.
      res.set_content("topic=" + req.get_param_value("check") + " version=" + req.get_param_value("version"),
                      "text/html");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("<html>not found</html>", "text/html");
    });
    // The pause of 3 s outlasts the 1000 ms transfer limit that the failure test sets.
    server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::seconds(3));
      res.set_content("late", "text/plain");
    });
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(200000, 'x'), "text/plain");
    });
    server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    server_.Get("/to-news", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/vextra/check.asp?check=news&version=1.84");
    });
    // The same server under another name, and a service of this machine on another port.
    server_.Get("/to-elsewhere", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://localhost:" + std::to_string(port_) + "/vextra/check.asp?check=news&version=1.84");
    });
    server_.Get("/to-service", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://127.0.0.1:" + std::to_string(service_.port()) + "/status");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits for the accept loop for up to 500 times 10 ms, about 5 s, and goes on as soon as it
    // runs.
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  void TearDown() override {
    // Stopping makes listen_after_bind return; joining first would wait forever.
    server_.stop();
    thread_.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  test::UnansweredPort service_;
};

// A port on which nothing listens.
int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroing leaves the port at 0, which asks the kernel for a free one. The socket is bound but
  // never put into listening, and closed before its number is returned.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

TEST(HelpFetch, AddressCarriesTopicAndFixedVersion) {
  EXPECT_EQ(HelpFetchAddress("http://h.example", "version"), "http://h.example/vextra/check.asp?check=version&version=1.84");
  // A base with a trailing slash must not give a double one before vextra.
  EXPECT_EQ(HelpFetchAddress("http://h.example:81/", "news"), "http://h.example:81/vextra/check.asp?check=news&version=1.84");
}

TEST(HelpFetch, FragmentIsJoinedDecodedAndCleaned) {
  struct Case {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"<b>1.85</b>\r\n新版本\n发布\r", "<b>1.85</b>新版本发布\r"},
      {"\xD7\xEE\xD0\xC2\r\n\xCF\xFB\xCF\xA2", "最新消息"},  // the server's GB18030 bytes
      {"ok<script>\nalert(1)\n</script><img src=x onerror=alert(1)>", "ok"},
      {"<a href=\"/explorer/format\">格式化</a>", "<a>格式化</a>"},
      {"", ""},
  };
  // In the first case both \r\n and \n vanish, while the lone \r at the end stays. The script goes
  // together with its content, the image goes whole, and the link keeps its tag and text but loses
  // its href.
  for (const Case& c : cases) EXPECT_EQ(NewsFragmentFromDownload(c.bytes), c.shown);
}

TEST_F(NewsServer, DownloadsTheFragment) {
  EXPECT_EQ(FetchUrl(HelpFetchAddress(Base(), "faq")), "topic=faq version=1.84");
  EXPECT_EQ(FetchUrl(Base() + "/to-news"), "topic=news version=1.84");
}

TEST_F(NewsServer, FailuresAreReportedNotShown) {
  FetchLimits quick;
  quick.transfer_timeout_ms = 1000;
  // The /big body of 200000 bytes is twice this limit.
  quick.max_bytes = 100000;
  EXPECT_EQ(FetchUrl(Base() + "/missing", quick), std::nullopt);   // an error page is no news
  EXPECT_EQ(FetchUrl(Base() + "/slow", quick), std::nullopt);      // time-out
  EXPECT_EQ(FetchUrl(Base() + "/big", quick), std::nullopt);       // too large
  EXPECT_EQ(FetchUrl(Base() + "/to-file", quick), std::nullopt);   // only web addresses
  // Here the file address is given directly, whereas /to-file reaches one through a redirect; both
  // ways must be refused.
  EXPECT_EQ(FetchUrl("file:///etc/hostname", quick), std::nullopt);
  EXPECT_EQ(FetchUrl("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", quick), std::nullopt);
}

// The news follow the downloader's rule: redirects lead back to the server only.
TEST_F(NewsServer, RedirectsLeadOnlyBackToTheServer) {
  FetchLimits quick;
  quick.transfer_timeout_ms = 2000;
  ASSERT_GT(service_.port(), 0);
  EXPECT_EQ(FetchUrl(Base() + "/to-news", quick), "topic=news version=1.84");
  EXPECT_EQ(FetchUrl(Base() + "/to-elsewhere", quick), std::nullopt);
  EXPECT_EQ(FetchUrl(Base() + "/to-service", quick), std::nullopt);
  // An empty result could also come from a service that was reached and gave no answer, so this
  // checks that no connection was made at all.
  EXPECT_FALSE(service_.Contacted());
}

}  // namespace
}  // namespace phonaria
