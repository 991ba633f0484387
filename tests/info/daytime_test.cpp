// The Internet clock: the NIST daytime line, its conversion to the phone's local time,
// and the exchange with a server over TCP (a small server inside the test).
#include "pages/info/daytime.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace phonaria {
namespace {

// Takes calendar values as people write them: 2009 becomes tm_year 109 and month 9 becomes tm_mon
// 8. timegm reads the fields as UTC, so the result does not depend on TZ.
std::time_t Utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return ::timegm(&t);
}

// The two-digit year counts from 2000, a newline before the line is accepted, and the fields after
// the time may be missing, as in the third case.
TEST(DaytimeReply, Parses) {
  struct Case {
    const char* reply;
    std::time_t expected;
  } cases[] = {
      {"\n55102 09-09-28 10:15:42 50 0 0 721.2 UTC(NIST) * \n", Utc(2009, 9, 28, 10, 15, 42)},
      {"60000 23-02-25 00:00:00 00 0 0 0.0 UTC(NIST) *", Utc(2023, 2, 25, 0, 0, 0)},
      {"57000 24-02-29 23:59:59", Utc(2024, 2, 29, 23, 59, 59)},
      // A leap second is the first second of the next minute.
      {"57000 16-12-31 23:59:60 0 1 0", Utc(2017, 1, 1, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    auto parsed = ParseDaytimeReply(c.reply);
    // The value is dereferenced next, so an empty result has to end the test here.
    ASSERT_TRUE(parsed.has_value()) << c.reply;
    EXPECT_EQ(*parsed, c.expected) << c.reply;
  }
}

// The refused replies cover missing fields, values out of range, signs and a first field that is
// no number. Days are checked against the month and year: 09-02-29 fails because 2009 is no leap
// year. Second 61 is refused although 60 passes as a leap second.
TEST(DaytimeReply, RefusesWhatIsNoTime) {
  for (const char* reply : {"", "\n", "garbage", "HTTP/1.0 400 Bad Request\r\n", "55102 09-09-28",
                            "55102 09-09-28 10:15", "55102 09-13-28 10:15:42", "55102 09-00-28 10:15:42",
                            "55102 09-09-00 10:15:42", "55102 09-02-29 10:15:42", "55102 09-04-31 10:15:42",
                            "55102 09-09-28 24:00:00", "55102 09-09-28 10:60:00", "55102 09-09-28 10:15:61",
                            "55102 -1-09-28 10:15:42", "55102 09-09-28 -1:15:42", "x 09-09-28 10:15:42"}) {
    EXPECT_FALSE(ParseDaytimeReply(reply).has_value()) << reply;
  }
}

// TZ belongs to the whole process, so the fixture puts it back for the tests that follow.
class LocalZone : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text is copied because a later setenv may invalidate the pointer getenv returned.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    had_ = std::getenv("TZ") != nullptr;
  }
  void TearDown() override {
    if (had_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // tzset makes the C library take up the new zone. POSIX zone strings count westwards, so CST-8
  // is eight hours ahead of UTC and EST5 five hours behind.
  static void Use(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  std::string saved_;
  // Tells an unset TZ from an empty one, since saved_ is empty in both cases.
  bool had_ = false;
};

// The year is the last two digits, as the phone's time holds it: 9 for 2009.
struct PhoneFields {
  int year, month, day, hour, minute, second;
};

void ExpectFields(const SystemTime& t, const PhoneFields& f, const std::string& what) {
  EXPECT_EQ(t.year, f.year) << what;
  EXPECT_EQ(t.month, f.month) << what;
  EXPECT_EQ(t.day, f.day) << what;
  EXPECT_EQ(t.hour, f.hour) << what;
  EXPECT_EQ(t.minute, f.minute) << what;
  EXPECT_EQ(t.second, f.second) << what;
}

// The elapsed seconds are added to the server's time before it is split into local fields. In the
// first case 10:15:42 plus 2 s is 10:15:44, and eight hours ahead 18:15:44. In the sixth, 255 s
// are 4 min 15 s, so 23:59:59 becomes 00:04:14 and year 99 rolls over to 0. The last one goes back
// across the year's end.
TEST_F(LocalZone, PhoneTimeCarriesEveryField) {
  struct Case {
    const char* zone;
    const char* reply;
    unsigned elapsed;
    PhoneFields expected;
  } cases[] = {
      {"CST-8", "55102 09-09-28 10:15:42 50 0 0 721.2 UTC(NIST) *", 2, {9, 9, 28, 18, 15, 44}},
      {"UTC0", "55102 09-09-28 10:15:59 50 0 0", 1, {9, 9, 28, 10, 16, 0}},
      // Carries that must not stop at the minutes.
      {"UTC0", "55102 09-09-28 10:59:59 50 0 0", 1, {9, 9, 28, 11, 0, 0}},
      {"UTC0", "55102 09-09-30 23:59:58 50 0 0", 5, {9, 10, 1, 0, 0, 3}},
      {"UTC0", "55102 08-02-28 23:59:59 50 0 0", 1, {8, 2, 29, 0, 0, 0}},
      {"UTC0", "55102 99-12-31 23:59:59 50 0 0", 255, {0, 1, 1, 0, 4, 14}},
      {"CST-8", "55102 09-12-31 16:00:00 50 0 0", 0, {10, 1, 1, 0, 0, 0}},
      {"EST5", "55102 10-01-01 03:00:00 50 0 0", 0, {9, 12, 31, 22, 0, 0}},
  };
  for (const Case& c : cases) {
    // The zone must be set before the conversion below, which splits the time by the zone then in
    // force.
    Use(c.zone);
    auto utc = ParseDaytimeReply(c.reply);
    ASSERT_TRUE(utc.has_value()) << c.reply;
    ExpectFields(PhoneTimeFromUtc(*utc, c.elapsed), c.expected, std::string(c.zone) + " " + c.reply);
  }
}

// A one-connection TCP server on a free loopback port: sends `answer` (or nothing
// at all when `silent`) and keeps the connection open until the test ends.
class DaytimeServer {
 public:
  // The port is bound, listening and read back before the thread starts, so port() is valid once
  // the constructor returns. A client may connect before accept runs, as the kernel queues it.
  DaytimeServer(std::string answer, bool silent) : answer_(std::move(answer)), silent_(silent) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      // MSG_NOSIGNAL keeps a client that has already gone from ending the test program with
      // SIGPIPE.
      if (!silent_) ::send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ::close(client);
    });
  }
  // The flag ends the loop that holds a client, and the shutdown wakes a thread still waiting in
  // accept, as when nobody connected. The listener is closed only after the join, so its number
  // cannot be reused while the thread may use it.
  ~DaytimeServer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  std::string answer_;
  bool silent_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(DaytimeExchange, ReceivesTheLine) {
  const std::string line = "\n55102 09-09-28 10:15:42 50 0 0 721.2 UTC(NIST) * \n";
  DaytimeServer server(line, false);
  const auto before = std::chrono::steady_clock::now();
  DaytimeAnswer answer = QueryDaytimeServer("127.0.0.1", server.port(), std::chrono::seconds(20));
  // The reply comes back byte for byte, with its newlines; skipping them is left to the parser.
  EXPECT_EQ(answer.reply, line);
  EXPECT_GE(answer.received, before);
}

// Of the 1000 bytes sent, the first 256 are kept. The server is reached by name here, so the
// lookup is covered too.
TEST(DaytimeExchange, KeepsAtMost256Bytes) {
  DaytimeServer server(std::string(1000, 'x'), false);
  DaytimeAnswer answer = QueryDaytimeServer("localhost", server.port(), std::chrono::seconds(20));
  EXPECT_EQ(answer.reply, std::string(256, 'x'));
  EXPECT_FALSE(ParseDaytimeReply(answer.reply).has_value());
}

TEST(DaytimeExchange, FailuresGiveNoReply) {
  {
    // A server that accepts and never answers: the receive gives up in time.
    DaytimeServer server("", true);
    const auto before = std::chrono::steady_clock::now();
    DaytimeAnswer answer = QueryDaytimeServer("127.0.0.1", server.port(), std::chrono::milliseconds(300));
    EXPECT_EQ(answer.reply, "");
    // The limit is 300 ms; the wide bound leaves room for a loaded machine and still catches a
    // receive that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  }
  int closed_port;
  {
    // The block ends the server again, leaving a port number on which connecting is refused.
    DaytimeServer server("", true);
    closed_port = server.port();
  }
  EXPECT_EQ(QueryDaytimeServer("127.0.0.1", closed_port, std::chrono::seconds(5)).reply, "");
  EXPECT_EQ(QueryDaytimeServer("", 13, std::chrono::seconds(5)).reply, "");
  EXPECT_EQ(QueryDaytimeServer("127.0.0.1", 0, std::chrono::seconds(5)).reply, "");
  // 70000 exceeds 65535 and must not be cut to 16 bits, which would give port 4464.
  EXPECT_EQ(QueryDaytimeServer("127.0.0.1", 70000, std::chrono::seconds(5)).reply, "");
}

}  // namespace
}  // namespace phonaria
