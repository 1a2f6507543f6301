// The reader of one HTTP/1.1 answer, fed the bytes of a connection at once and one byte at a time:
// an answer is whole only by its own framing, and a chunked one only with its last chunk and the
// blank line after it.
#include <gtest/gtest.h>

#include "services/cloud/cloud_http_client_wire.h"

namespace {

// The reader's state after the last byte, copied out because the reader itself ends with feed().
struct Fed {
    bool headRead;
    bool complete;
    bool unreadable;
    int status;
    QByteArray body;
};

// Runs a fresh reader over the bytes, in one call or in one call per byte, and collects the
// decoded body. `head` tells the reader that the request was a HEAD, whose answer carries no body.
Fed feed(const QByteArray& bytes, bool oneByteAtATime, bool closed, bool head = false) {
    HttpAnswerReader reader(head);
    QByteArray body;
    if (oneByteAtATime)
        for (char c : bytes) reader.feed(QByteArrayView(&c, 1), body);
    else
        reader.feed(bytes, body);
    // The close is reported after all the bytes, as on a real connection. It completes an answer
    // that has neither a length nor chunks, and leaves one with its own framing cut short.
    if (closed) reader.connectionClosed();
    return {reader.headRead(), reader.complete(), reader.unreadable(), reader.status(), body};
}

TEST(HttpAnswerReader, AnAnswerIsWholeOnlyByItsFraming) {
    // The text is 18 bytes long, which is 12 in the hexadecimal of a chunk size. Split after 10
    // bytes it makes chunks of A and 8. Changing it means changing these sizes and the
    // Content-Length values below.
    const QByteArray json = R"({"ticketId":"T-1"})";
    const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        // Whether the connection closed after them.
        bool closed;
        // Both flags false describes an answer that is still waiting for bytes or was cut off; no
        // case sets both.
        bool complete;
        bool unreadable;
        QByteArray body;
    };
    // The expected body holds whatever was decoded before the end or the error, so a body alone
    // does not prove a whole answer. With a size of 2, the first two bytes come out before the
    // missing line end shows the mistake. The size 1g must be refused outright, not read as 1, so
    // its body stays empty.
    const std::vector<Case> cases = {
        {"chunked, whole", chunkedHead + "12\r\n" + json + "\r\n0\r\n\r\n", false, true, false, json},
        {"chunked in pieces, upper-case sizes, extensions and trailer fields",
         chunkedHead + "A;name=value\r\n" + json.left(10) + "\r\n8 ; last\r\n" + json.mid(10) +
             "\r\n0;done\r\nX-Checksum: 1\r\nX-Other: 2\r\n\r\n",
         false, true, false, json},
        {"chunked, bare line feeds", "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n12\n" + json + "\n0\n\n", false,
         true, false, json},
        {"chunked, cut before the last chunk", chunkedHead + "12\r\n" + json + "\r\n", true, false, false, json},
        {"chunked, cut after the last chunk's size", chunkedHead + "12\r\n" + json + "\r\n0\r\n", true, false, false,
         json},
        {"chunked, cut inside a trailer field", chunkedHead + "12\r\n" + json + "\r\n0\r\nX-Checksum: 1\r\n", true,
         false, false, json},
        {"chunked, cut inside a chunk", chunkedHead + "12\r\n" + json.left(5), true, false, false, json.left(5)},
        {"chunked, a size that is not hex", chunkedHead + "1g\r\n" + json + "\r\n0\r\n\r\n", false, false, true, {}},
        {"chunked, data longer than its size", chunkedHead + "2\r\n" + json + "\r\n0\r\n\r\n", false, false, true,
         json.left(2)},
        {"a coding other than chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", false, false,
         true, {}},
        {"its length", "HTTP/1.1 200 OK\r\nContent-Length: 18\r\n\r\n" + json, false, true, false, json},
        {"short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n" + json, true, false, false, json},
        {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 18\r\nContent-Length: 19\r\n\r\n" + json, false,
         false, true, {}},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, false, true, {}},
        {"chunked wins over a length", chunkedHead.chopped(2) + "Content-Length: 3\r\n\r\n12\r\n" + json + "\r\n0\r\n\r\n",
         false, true, false, json},
        {"up to the close", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n" + json, true, true, false,
         json},
        {"up to a close that has not come", "HTTP/1.1 200 OK\r\n\r\n" + json, false, false, false, json},
        {"interim answers before it", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early\r\nLink: x\r\n\r\n"
                                      "HTTP/1.1 200 OK\r\nContent-Length: 18\r\n\r\n" + json,
         false, true, false, json},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 18\r\n\r\n", false, true, false, {}},
        {"a folded field", "HTTP/1.1 200 OK\r\nX-Note: one\r\n two\r\nContent-Length: 0\r\n\r\n", false, true, false,
         {}},
        {"not an HTTP answer", "SSH-2.0-server\r\n\r\n", false, false, true, {}},
        {"a field without a name", "HTTP/1.1 200 OK\r\n: value\r\n\r\n", false, false, true, {}},
    };
    for (const auto& c : cases) {
        // Both ways of feeding must agree, since a connection may split the bytes anywhere, even
        // between a carriage return and its line feed.
        for (const bool oneByte : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (oneByte ? ", byte by byte" : ", at once"));
            const Fed fed = feed(c.bytes, oneByte, c.closed);
            EXPECT_EQ(fed.complete, c.complete);
            EXPECT_EQ(fed.unreadable, c.unreadable);
            EXPECT_EQ(fed.body, c.body);
            // An unreadable answer may fail before its head is finished, so its head and status
            // are not compared.
            if (!c.unreadable) {
                EXPECT_TRUE(fed.headRead);
                // The status is that of the final answer: the case with interim answers must
                // report 200, not 100 or 103.
                EXPECT_EQ(fed.status, QByteArray(c.name) == "no content" ? 204 : 200);
            }
        }
    }
}

// The answer is whole at the blank line, without a close, although it announces 5000 bytes.
TEST(HttpAnswerReader, AnAnswerToHeadHasNoBodyWhateverItAnnounces) {
    const Fed fed = feed("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n", false, false, true);
    EXPECT_TRUE(fed.complete);
    EXPECT_TRUE(fed.body.isEmpty());
    // The same answer to a GET waits for its 5000 bytes.
    EXPECT_FALSE(feed("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n", false, false).complete);
}

// The length of 2 takes just "ok". The second answer in the same call and the bytes of a later
// call must change neither the body nor the status, which would otherwise become 500.
TEST(HttpAnswerReader, BytesAfterAWholeAnswerAreNotItsBody) {
    HttpAnswerReader reader;
    QByteArray body;
    reader.feed("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 500 Oops\r\n\r\n", body);
    reader.feed("more", body);
    EXPECT_TRUE(reader.complete());
    EXPECT_EQ(reader.status(), 200);
    EXPECT_EQ(body, "ok");
    EXPECT_EQ(reader.announcedLength(), 2);
    // Stops the test here if the list is empty, because first() needs an element.
    ASSERT_EQ(reader.headers().size(), 1);
    EXPECT_EQ(reader.headers().first().first, "Content-Length");
}

// The blank line that ends a head never comes, so without a limit the reader would go on storing
// fields for as long as they arrive.
TEST(HttpAnswerReader, AHeadWithoutEndIsRefusedOnceItPassesTheLimit) {
    HttpAnswerReader reader;
    QByteArray body;
    reader.feed("HTTP/1.1 200 OK\r\n", body);
    // One field is 10 + 1000 + 2 = 1012 bytes, so 300 of them come to 303,600 bytes. The limit has
    // to lie below that for the test to pass.
    const QByteArray field = "X-Filler: " + QByteArray(1000, 'x') + "\r\n";
    for (int i = 0; i < 300 && !reader.unreadable(); ++i) reader.feed(field, body);
    EXPECT_TRUE(reader.unreadable());
    EXPECT_FALSE(reader.headRead());
}

} // namespace
