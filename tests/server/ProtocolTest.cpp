// Golden bytes of every message form the server writes, the device forms its bots and tools write, the
// field checks of a join, and the WebSocket framing of the test client.
#include <gtest/gtest.h>

#include "server/Protocol.h"
#include "server/WsClient.h"

// Pins the text protocol and the WebSocket framing to exact bytes, so a changed separator or field
// order fails here. Wire's builders are compared with literal strings; its Split and field checks
// are run on boundary values. The WsCodec cases build client frames, then take server frames off a
// byte buffer and read the HTTP upgrade reply. An empty avatar goes out as m6, and a solved word
// travels as its path and score, without its text.
TEST(Wire, ServerMessagesByteForByte) {
  MyBoard board{4, 4, "WINLDNSOZERQKMTP", std::string(16, '1'), "0000000000000000"};
  std::vector<MySolvedWord> words = {{"NET", "FJO", 3}, {"WINNER", "ABCFJK", 15}};
  std::vector<MyWirePlayer> players = {{0, "RaiderMan", 1, "m6"}, {1, "Bot_Ada", 2, ""}};
  EXPECT_EQ(Wire::Connected("12,11"), "connected:12,11");
  EXPECT_EQ(Wire::JoinedRoom("1_1", board, words, players, 0),
            "joined_room:1_1^WINLDNSOZERQKMTP^0000000000000000^FJO`3~ABCFJK`15^0`RaiderMan`1`m6~1`Bot_Ada`2`m6^0");
  EXPECT_EQ(Wire::OJoin("1_1", {2, "bo", 7, "m6"}), "o_join:1_1`2`bo`7`m6");
  EXPECT_EQ(Wire::OStart("1_1", {2, "bo", 7, "m6"}), "o_start:1_1`2`bo`7`m6");
  // A player without an avatar: the record still ends in a field the device's split keeps.
  EXPECT_EQ(Wire::OJoin("1_1", {2, "Guest0042", 7, ""}), "o_join:1_1`2`Guest0042`7`m6");
  EXPECT_EQ(Wire::OPlay("1_1", 7, "NET", 3, 12), "o_play:1_1`7`NET`3`12");
  EXPECT_EQ(Wire::Scores({{1, 12}, {2, 0}}), "scores:1`12~2`0");
}

TEST(Wire, DeviceMessagesByteForByte) {
  EXPECT_EQ(Wire::JoinRoom("7", "anna", 3, "f8", 1250, 4), "7`join_room`anna`3`f8`1250,4");
  EXPECT_EQ(Wire::JoinSubroom("3_41"), "3_41`join_subroom");
  EXPECT_EQ(Wire::Play("1_1", 7, "NET", 3, 12), "1_1`play`7`NET`3`12");
}

// Three separators give four fields, so a trailing empty field still counts, and empty text gives
// one field, not none.
TEST(Wire, SplitKeepsEmptyFields) {
  auto f = Wire::Split("a``b`", '`');
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0], "a");
  EXPECT_EQ(f[1], "");
  EXPECT_EQ(f[2], "b");
  EXPECT_EQ(f[3], "");
  EXPECT_EQ(Wire::Split("", '`').size(), 1u);
}

TEST(Wire, FieldChecks) {
  struct Count {
    const char* text;
    int64_t max;
    bool ok;
  } counts[] = {{"0", 10, true},
                {"10", 10, true},
                {"11", 10, false},
                {"", 10, false},
                {"-1", 10, false},
                {"+1", 10, false},
                {" 1", 10, false},
                {"1e3", 5000, false},
                {"999999999999999999", INT64_MAX, true},
                {"9999999999999999999", INT64_MAX, false}};
  // Only bare digits pass: 1e3 is refused although 1000 is under its maximum of 5000. Eighteen
  // nines fit in int64_t; nineteen exceed it and must be refused, not wrapped.
  for (auto& c : counts) {
    int64_t v = -1;
    EXPECT_EQ(Wire::ParseCount(c.text, c.max, v), c.ok) << c.text;
  }
  for (const char* ok : {"", "m1", "m75", "f1", "f40", "m6", "f29"}) EXPECT_TRUE(Wire::ValidAvatar(ok)) << ok;
  for (const char* bad : {"m0", "m76", "f41", "m06", "x1", "m", "m100", "M6", "f-1"})
    EXPECT_FALSE(Wire::ValidAvatar(bad)) << bad;
  // Fourteen characters pass and fifteen fail. The backtick, tilde, colon and comma separate parts
  // of messages, so a name holding one would shift the fields.
  for (const char* ok : {"", "a", "Guest1234", "Ann_Lee-9", "abcdefghijklmn"}) EXPECT_TRUE(Wire::ValidName(ok)) << ok;
  for (const char* bad : {"abcdefghijklmno", "ann lee", "a`b", "a~b", "a:b", "ann,lee", "caf\xc3\xa9"})
    EXPECT_FALSE(Wire::ValidName(bad)) << bad;
}

TEST(WsCodec, ClientFramesAreMaskedAndSized) {
  std::string f = WsCodec::ClientFrame(1, "Hi", 0x01020304u);
  // 0x82 is the mask bit plus length 2; the key follows, high byte first, and H (0x48) ^ 0x01
  // gives 0x49.
  EXPECT_EQ(f, std::string("\x81\x82\x01\x02\x03\x04\x49\x6b", 8));
  std::string big = WsCodec::ClientFrame(1, std::string(300, 'a'), 0);
  ASSERT_EQ(big.size(), 2u + 2 + 4 + 300);
  // Above 125 bytes the length field holds 126 (0xfe with the mask bit) and two more bytes carry
  // the size: 0x012c is 300.
  EXPECT_EQ(big.substr(0, 4), std::string("\x81\xfe\x01\x2c", 4));
  EXPECT_EQ(WsCodec::ClientFrame(10, "", 0).substr(0, 2), std::string("\x8a\x80", 2));
}

TEST(WsCodec, ServerFramesAreTakenWholeOrNotAtAll) {
  // The explicit length keeps the final zero byte, the ping's length.
  std::string d("\x81\x05hello\x89\x00", 9);
  MyWsFrame f;
  std::string part = d.substr(0, 4);
  EXPECT_EQ(WsCodec::TakeFrame(part, f), 0);
  ASSERT_EQ(WsCodec::TakeFrame(d, f), 1);
  EXPECT_EQ(f.opcode, 1);
  EXPECT_EQ(f.payload, "hello");
  // The first call removed its 7 bytes, so this one starts at the ping.
  ASSERT_EQ(WsCodec::TakeFrame(d, f), 1);
  EXPECT_EQ(f.opcode, 9);
  EXPECT_TRUE(d.empty());
  std::string masked("\x81\x85\x00\x00\x00\x00hello", 11);
  EXPECT_EQ(WsCodec::TakeFrame(masked, f), -1);
  // The result is the header's length, blank line included: 34 + 20 + 2 = 56. XY stays behind as
  // the first frame bytes.
  EXPECT_EQ(WsCodec::UpgradeResponse("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\nXY"), 56);
  EXPECT_EQ(WsCodec::UpgradeResponse("HTTP/1.1 404 Not Found\r\n\r\n"), -1);
  EXPECT_EQ(WsCodec::UpgradeResponse("HTTP/1.1 101 Swi"), 0);
}
