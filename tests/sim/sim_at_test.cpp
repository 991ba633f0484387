// AT mode of the simulated phone, driven through its pty with the exact command lines hosts send.
#include <gtest/gtest.h>

#include "tests/sim/sim_harness.h"

namespace simtest {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> setup;  // sent first, each waited for its final result
  std::string command;
  std::string reply;  // exact bytes after the command
};

// Sends a command and gathers the reply until it holds a final result: OK, ERROR or the "> "
// prompt. The rounds are limited, so a phone that gives none of them yields whatever text came,
// and the caller's comparison fails instead of hanging.
std::string Cmd(Host& host, const std::string& command) {
  host.Send(command);
  Bytes b = host.ReadUntil("\r\n", 50);
  std::string text = Text(b);
  for (int i = 0; i < 100 && text.find("OK\r\n") == std::string::npos && text.find("ERROR") == std::string::npos &&
                  text.find("> ") == std::string::npos;
       ++i)
    text += Text(host.ReadUntil("\r\n", 100));
  // ERROR is matched without its line end because a code may follow, as in "+CME ERROR: 21"; this
  // fetches the rest of such a line.
  if (text.find("ERROR") != std::string::npos && text.back() != '\n') text += Text(host.ReadUntil("\r\n", 500));
  return text;
}

TEST(SimAt, RepliesAsThePhoneGivesThem) {
  // The phonebook rows go round the edges of its 250 slots: 7 is in range but free and gives OK
  // alone, while 0 and 251 lie outside and give ERROR, with a code once AT+CMEE=1 is set. In the
  // listing row, 24 counts the PDU without its service-centre field: 33 bytes less 9.
  const Case cases[] = {
      {"manufacturer with echo", {}, "AT+CGMI\r", "AT+CGMI\r\r\nSIEMENS\r\n\r\nOK\r\n"},
      {"echo off", {"ATE0\r"}, "AT+CGMM\r", "\r\nS55\r\n\r\nOK\r\n"},
      {"battery", {"ATE0\r"}, "AT+CBC\r", "\r\n+CBC: 0,80\r\n\r\nOK\r\n"},
      {"signal", {"ATE0\r"}, "AT+CSQ\r", "\r\n+CSQ: 24,99\r\n\r\nOK\r\n"},
      {"ucs2 phonebook entry", {"ATE0\r", "AT+CPBS=\"SM\"\r", "AT+CSCS=\"UCS2\"\r"}, "AT+CPBR=1\r",
       "\r\n+CPBR: 1,\"123456\",129,\"5F204E09\"\r\n\r\nOK\r\n"},
      {"free slot answers OK alone", {"ATE0\r", "AT+CPBS=\"SM\"\r"}, "AT+CPBR=7\r", "\r\nOK\r\n"},
      {"phonebook fill level", {"ATE0\r", "AT+CPBS=\"SM\"\r"}, "AT+CPBS?\r", "\r\n+CPBS: \"SM\",2,250\r\n\r\nOK\r\n"},
      {"index out of range, verbose errors", {"ATE0\r", "AT+CMEE=1\r"}, "AT+CPBR=251\r", "\r\n+CME ERROR: 21\r\n"},
      {"index out of range, plain errors", {"ATE0\r"}, "AT+CPBR=0\r", "\r\nERROR\r\n"},
      {"service centre in ucs2", {"ATE0\r", "AT+CSCS=\"UCS2\"\r"}, "AT+CSCA?\r",
       "\r\n+CSCA: \"002B0038003600310033003800300030003100300030003500300030\",145\r\n\r\nOK\r\n"},
      {"clock of the image", {"ATE0\r", "AT+CCLK=\"09/09/28,14:05:00\"\r"}, "AT+CCLK?\r", "\r\n+CCLK: \"09/09/28,14:05:0"},
      {"storage without quotes", {"ATE0\r"}, "AT+CPMS=ME\r", "\r\n+CPMS: 2,100,2,100,2,100\r\n\r\nOK\r\n"},
      {"unknown command", {"ATE0\r"}, "AT+NOSUCH\r", "\r\nERROR\r\n"},
      {"protocol switch refused", {"ATE0\r"}, "AT+CPROT=0\r", "\r\nERROR\r\n"},
      {"object count", {"ATE0\r"}, "AT^SBNR=?\r",
       "\r\n^SBNR: (\"bmp\",(0-3)),(\"mid\",(0-4)),(\"vcf\",(0-500)),(\"vcs\",(0-500))\r\n\r\nOK\r\n"},
      {"siemens listing keeps unread", {"ATE0\r", "AT+CPMS=ME\r"}, "AT^SMGL=0\r",
       "\r\n^SMGL: 1,0,,24\r\n0891683108100005F0040D91683186674523F1000890908241500023044F60597D\r\n\r\nOK\r\n"},
      {"prompt for a PDU", {"ATE0\r"}, "AT+CMGW=22\r", "\r\n> "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh phone for each row keeps settings such as echo, character set and storage from
    // reaching the next one.
    Running r = Start();
    ASSERT_TRUE(r.phone && r.host->ok());
    for (const std::string& s : c.setup) Cmd(*r.host, s);
    std::string got = Cmd(*r.host, c.command);
    // Only the start is compared, as long as the expected reply. The clock row relies on this: its
    // text stops before the last digit of the seconds, which may have moved on since the clock was
    // set.
    EXPECT_EQ(got.substr(0, c.reply.size()), c.reply);
  }
}

TEST(SimAt, WritesAndSendsMessagesThroughThePrompt) {
  Running r = Start();
  ASSERT_TRUE(r.phone && r.host->ok());
  Cmd(*r.host, "ATE0\r");
  Cmd(*r.host, "AT+CPMS=ME\r");
  // The length announced is that of the PDU without its 1-byte service-centre field: 25 - 1.
  std::string pdu = "0011000B813108108300F00000AA0BE8329BFD06DDDF723619";
  EXPECT_EQ(Cmd(*r.host, "AT+CMGW=24\r"), "\r\n> ");
  // 0x1A (Ctrl-Z) ends the text typed at the prompt. The storage already holds two messages, so
  // this one gets index 3, which the commands below use.
  EXPECT_EQ(Cmd(*r.host, pdu + "\x1A"), "\r\n+CMGW: 3\r\n\r\nOK\r\n");
  // Nine characters cover "\r\n+CMSS: "; the message reference after them is left open.
  EXPECT_EQ(Cmd(*r.host, "AT+CMSS=3\r").substr(0, 9), "\r\n+CMSS: ");
  // The second 3 is the status "stored, sent", so the listing also shows that AT+CMSS changed the
  // stored message.
  EXPECT_NE(Cmd(*r.host, "AT^SMGL=3\r").find("^SMGL: 3,3,,24\r\n" + pdu), std::string::npos);
  // A wrong length is refused after the text.
  EXPECT_EQ(Cmd(*r.host, "AT+CMGW=23\r"), "\r\n> ");
  EXPECT_EQ(Cmd(*r.host, pdu + "\x1A"), "\r\nERROR\r\n");
  // Only SMS-SUBMIT can be sent.
  EXPECT_EQ(Cmd(*r.host, "AT+CMGS=24\r"), "\r\n> ");
  // Only the message type changes: the octet 11 (SUBMIT) becomes 04 (DELIVER). The length still
  // matches the announced 24, so the refusal comes from the type.
  EXPECT_EQ(Cmd(*r.host, "0004" + pdu.substr(4) + "\x1A"), "\r\nERROR\r\n");
  EXPECT_EQ(Cmd(*r.host, "AT+CMGD=3\r"), "\r\nOK\r\n");
  // An empty message slot gives ERROR, unlike a free phonebook slot, which answers OK alone.
  EXPECT_EQ(Cmd(*r.host, "AT+CMGR=3\r"), "\r\nERROR\r\n");
}

TEST(SimAt, BinaryObjectsTravelInPartsOf176Bytes) {
  Running r = Start();
  ASSERT_TRUE(r.phone && r.host->ok());
  Cmd(*r.host, "ATE0\r");
  // Data travels as hex, two characters a byte: 352 characters are a full part of 176 bytes and
  // the 96 of the tail are 48, so the object has 176 + 176 + 48 = 400 bytes.
  std::string part(352, 'A');
  std::string tail(96, 'B');
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(Cmd(*r.host, "AT^SBNW=\"bmp\",2," + std::to_string(i) + ",3\r"), "\r\n> ") << i;
    EXPECT_EQ(Cmd(*r.host, (i < 3 ? part : tail) + "\x1A"), "\r\nOK\r\n") << i;
  }
  // One read returns all the parts, each under its own header. The type is accepted unquoted and
  // in capitals here, though it was written as "bmp".
  std::string read = Cmd(*r.host, "AT^SBNR=BMP,2\r");
  EXPECT_NE(read.find("^SBNR: \"bmp\",2,1,3\r\n" + part + "\r\n"), std::string::npos);
  EXPECT_NE(read.find("^SBNR: \"bmp\",2,3,3\r\n" + tail + "\r\n"), std::string::npos);
  // Parts out of order are refused; deleting leaves a free slot that answers OK alone.
  EXPECT_EQ(Cmd(*r.host, "AT^SBNW=\"mid\",1,2,2\r"), "\r\nERROR\r\n");
  // Part number 0 with no total deletes the object.
  EXPECT_EQ(Cmd(*r.host, "AT^SBNW=\"bmp\",2,0\r"), "\r\nOK\r\n");
  EXPECT_EQ(Cmd(*r.host, "AT^SBNR=BMP,2\r"), "\r\nOK\r\n");
}

TEST(SimAt, ModelsDiffer) {
  struct M { const char* model; std::string cgmi; std::string sbfb; };
  const M models[] = {{"S55", "SIEMENS", "\r\nOK\r\n"}, {"S35", "SIEMENS", "\r\nERROR\r\n"},
                      {"6688", "SIEMENS", "\r\nOK\r\n"}, {"MODEM", "GENERIC", "\r\nERROR\r\n"}};
  for (const M& m : models) {
    SCOPED_TRACE(m.model);
    Running r = Start("test-small", m.model);
    ASSERT_TRUE(r.phone && r.host->ok());
    Cmd(*r.host, "ATE0\r");
    EXPECT_EQ(Cmd(*r.host, "AT+CGMI\r"), "\r\n" + m.cgmi + "\r\n\r\nOK\r\n");
    // Comes last because a model that accepts it leaves AT mode and would no longer answer plain
    // commands. The lower case shows that commands are matched regardless of case.
    EXPECT_EQ(Cmd(*r.host, "at^sbfb=1\r"), m.sbfb);
  }
}

TEST(SimAt, SurvivesTheHostClosingAndReopening) {
  Running r = Start();
  ASSERT_TRUE(r.phone && r.host->ok());
  EXPECT_NE(Cmd(*r.host, "AT\r").find("OK"), std::string::npos);
  // Closes the first connection while the phone keeps running. In the loop, `again` is destroyed
  // at the end of each round, so every round opens the pty anew after a close.
  r.host.reset();
  for (int i = 0; i < 3; ++i) {
    Host again(r.phone->device_path());
    ASSERT_TRUE(again.ok());
    EXPECT_NE(Cmd(again, "AT+CGMI\r").find("SIEMENS"), std::string::npos) << i;
  }
}

}  // namespace
}  // namespace simtest
