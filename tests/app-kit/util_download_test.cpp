// The one downloader: a file is replaced only by a complete download of bytes its use takes,
// and redirects lead back to the site asked only.
#include "app/util/download.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/unanswered_port.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

class DownloadServer : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/tune.mid", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string("MThd\0\0\0\6", 8), "audio/midi");
    });
    server_.Get("/missing.mid", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("<html>not found</html>", "text/html");
    });
    server_.Get("/big.gif", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(50000, 'x'), "image/gif");
    });
    server_.Get("/cut.gif", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("image/gif", [](size_t offset, httplib::DataSink& sink) {
        if (offset > 0) return false;  // the server breaks off after the first part
        sink.write("GIF89a", 6);
        return true;
      });
    });
    // A chain of redirects: /r<n> leads to /r<n-1>, /r1 to the tune.
    server_.Get(R"(/r(\d))", [](const httplib::Request& req, httplib::Response& res) {
      const int n = std::stoi(req.matches[1]);
      res.set_redirect(n > 1 ? "/r" + std::to_string(n - 1) : "/tune.mid");
    });
    // The same server under another name, and a service of this machine on another port.
    server_.Get("/to-localhost", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://localhost:" + std::to_string(port_) + "/tune.mid");
    });
    server_.Get("/to-service", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://127.0.0.1:" + std::to_string(service_.port()) + "/status");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    dir_ = fs::temp_directory_path() / ("download-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    target_ = (dir_ / "cache").string();
  }
  void TearDown() override {
    server_.stop();
    thread_.join();
    fs::remove_all(dir_);
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string Target() const {
    std::ifstream in(target_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  fs::path dir_;
  std::string target_;
  test::UnansweredPort service_;
};

TEST_F(DownloadServer, OnlyACompleteDownloadReplacesTheFile) {
  FetchLimits limits;
  limits.transfer_timeout_ms = 3000;
  limits.max_bytes = 10000;
  std::ofstream(target_) << "earlier";
  EXPECT_FALSE(DownloadToFile(Url("/missing.mid"), target_, limits));  // an error page is no file
  EXPECT_FALSE(DownloadToFile(Url("/big.gif"), target_, limits));      // over the cap of this use
  EXPECT_FALSE(DownloadToFile(Url("/cut.gif"), target_, limits));      // broken off
  EXPECT_FALSE(DownloadToFile("file://" + target_, target_, limits));  // only web addresses
  EXPECT_EQ(Target(), "earlier");
  EXPECT_TRUE(DownloadToFile(Url("/tune.mid"), target_, limits));
  EXPECT_EQ(Target(), std::string("MThd\0\0\0\6", 8));
  // Nothing but the file itself is left in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Redirects lead back to the site asked only, at most three times; a service elsewhere is
// never even connected to.
TEST_F(DownloadServer, RedirectsStayOnTheSite) {
  FetchLimits quick;
  quick.transfer_timeout_ms = 2000;
  ASSERT_GT(service_.port(), 0);
  const std::string tune("MThd\0\0\0\6", 8);
  EXPECT_EQ(FetchUrl(Url("/r3"), quick), tune);
  EXPECT_EQ(FetchUrl(Url("/r4"), quick), std::nullopt);
  EXPECT_EQ(FetchUrl(Url("/to-localhost"), quick), std::nullopt);
  EXPECT_EQ(FetchUrl(Url("/to-service"), quick), std::nullopt);
  EXPECT_FALSE(service_.Contacted());
}

// Every refusal says why; bytes the use does not take leave the file as it was.
TEST_F(DownloadServer, FailuresSayWhatFailed) {
  FetchLimits quick;
  quick.transfer_timeout_ms = 2000;
  quick.max_bytes = 10000;
  struct Case {
    const char* path;
    std::optional<FetchError> error;
    std::string refusal;
  };
  const Case cases[] = {
      {"/r3", std::nullopt, ""},
      {"/r4", FetchError::kRefused, "more than 3 redirects"},
      {"/to-localhost", FetchError::kRefused, "redirect to another host localhost"},
      {"/to-service", FetchError::kRefused, "redirect to another port " + std::to_string(service_.port())},
      {"/missing.mid", FetchError::kFailed, ""},
      {"/big.gif", FetchError::kTooLarge, ""},
  };
  for (const Case& c : cases) {
    const FetchResult result = Fetch(Url(c.path), quick);
    EXPECT_EQ(result.error, c.error) << c.path;
    EXPECT_EQ(result.refusal, c.refusal) << c.path;
  }
  EXPECT_FALSE(service_.Contacted());

  const std::string tune("MThd\0\0\0\6", 8);
  std::ofstream(target_) << "earlier";
  const FetchResult unwanted =
      DownloadToFile(Url("/tune.mid"), target_, quick, [](std::string_view bytes) { return bytes.starts_with("GIF"); });
  EXPECT_EQ(unwanted.error, FetchError::kUnwanted);
  EXPECT_EQ(unwanted.body, tune);
  EXPECT_EQ(Target(), "earlier");
  const auto midi = [](std::string_view bytes) { return bytes.starts_with("MThd"); };
  EXPECT_TRUE(DownloadToFile(Url("/r2"), target_, quick, midi));
  EXPECT_EQ(Target(), tune);
}

}  // namespace
}  // namespace phonaria
