// The host's read loop (tools/host/host_loop.hpp) driven by a scripted GenericRead: where a
// structure ends, how structures are numbered, where the file ends and when the loop gives up.
// qxext, the Python package and the tests all read by these rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_loop.hpp"

namespace {

// One answer of the scripted GenericRead.
struct Answer {
    int n;             // > 0: a chunk of text (n is its length), 0, or -1: a failure with text
    std::string text;  // the chunk, or the failure's message
    std::string name;  // written into the name buffer with the answer, when not empty
};

Answer chunk(const std::string& text, const std::string& name = {}) {
    return {static_cast<int>(text.size()), text, name};
}
const Answer zero{0, {}, {}};
Answer fail(const std::string& message) { return {-1, message, {}}; }

std::vector<Answer> times(int count, const Answer& answer) {
    return std::vector<Answer>(static_cast<std::size_t>(count), answer);
}

using Events = std::vector<std::string>;

template <class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The events of count failures "x", the first of them of structure first.
Events failures(int first, int count) {
    Events e;
    for (int k = first; k < first + count; ++k) e.push_back("fail " + std::to_string(k) + " x");
    return e;
}

// A handle of the scripted reader: its answers in order, then 0 for ever.
struct Script {
    std::vector<Answer> answers;
    std::size_t next = 0;
};

void writeCString(char* buffer, int size, const std::string& text) {
    if (buffer == nullptr || size <= 0) return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

int scriptedRead(Script* script, char* out, int outSize, char* name, int nameLen) {
    if (script->next >= script->answers.size()) return 0;
    const Answer& a = script->answers[script->next++];
    if (!a.name.empty()) writeCString(name, nameLen, a.name);
    if (a.n != 0) writeCString(out, outSize, a.text);
    return a.n;
}

struct Reading {
    std::vector<std::string> events;
    qxhost::End end = qxhost::End::Reading;
    long calls = 0;
};

qxhost::Events recorder(std::vector<std::string>& events) {
    qxhost::Events e;
    e.chunk = [&events](std::string_view text) { events.push_back("chunk " + std::string(text)); };
    e.structureEnd = [&events](int structure, std::string_view name) {
        events.push_back("end " + std::to_string(structure) + " " + std::string(name));
    };
    e.failure = [&events](int structure, std::string_view message) {
        events.push_back("fail " + std::to_string(structure) + " " + std::string(message));
    };
    return e;
}

Reading runScript(std::vector<Answer> answers, long maxCalls = 0, qxhost::Rules rules = {}) {
    Script script{std::move(answers)};
    std::vector<char> out(1024);
    std::vector<char> name(64);
    writeCString(name.data(), 64, "file");
    Reading r;
    qxhost::ReadLoop loop(&scriptedRead, &script, qxhost::Buffers{out.data(), 1024, name.data(), 64}, recorder(r.events),
                          maxCalls);
    loop.setRules(rules);
    r.end = loop.run();
    r.calls = loop.calls();
    return r;
}

TEST(HostLoop, StructuresFailuresAndTheEndOfTheFile) {
    struct Case {
        const char* what;
        std::vector<Answer> script;
        Events events;
        qxhost::End end;
        long calls;
    };
    const Case cases[] = {
        {"a 0 before any structure ends an empty file at once", {}, {}, qxhost::End::EndOfFile, 1},
        {"two structures, then three 0s in a row",
         {chunk("a", "first"), chunk("b"), zero, chunk("c", "second"), zero},
         {"chunk a", "chunk b", "end 1 first", "chunk c", "end 2 second"},
         qxhost::End::EndOfFile,
         7},
        {"a structure completed by a call without text answers a second 0: the file goes on",
         {chunk("a"), zero, zero, chunk("b"), zero},
         {"chunk a", "end 1 file", "chunk b", "end 2 file"},
         qxhost::End::EndOfFile,
         7},
        {"failed structures count, and a 0 after a failure does not end the file",
         {fail("no atoms"), zero, chunk("a"), zero, fail("bad")},
         {"fail 1 no atoms", "chunk a", "end 2 file", "fail 3 bad"},
         qxhost::End::EndOfFile,
         8},
        {"a failure after chunks is the failure of that structure",
         {chunk("a"), fail("cut"), chunk("b"), zero},
         {"chunk a", "fail 1 cut", "chunk b", "end 2 file"},
         qxhost::End::EndOfFile,
         6},
        {"give up at the 20th failure in a row", times(25, fail("x")), failures(1, 20), qxhost::End::GaveUp, 20},
        {"a chunk between failures starts the count again",
         times(19, fail("x")) + std::vector<Answer>{chunk("a"), zero} + times(19, fail("x")),
         failures(1, 19) + Events{"chunk a", "end 20 file"} + failures(21, 19),
         qxhost::End::EndOfFile,
         43},
    };
    for (const Case& c : cases) {
        const Reading r = runScript(c.script);
        EXPECT_EQ(r.events, c.events) << c.what;
        EXPECT_EQ(r.end, c.end) << c.what;
        EXPECT_EQ(r.calls, c.calls) << c.what;
    }
}

// The host itself stops at the first 0 where a structure would begin, and at the first failure.
TEST(HostLoop, StrictHostRules) {
    struct Case {
        const char* what;
        std::vector<Answer> script;
        Events events;
        long calls;
    };
    const Case cases[] = {
        {"a 0 after a structure ends the file", {chunk("a"), zero, zero, chunk("b"), zero}, {"chunk a", "end 1 file"}, 3},
        {"a failure ends the file", {chunk("a"), zero, fail("bad"), chunk("b"), zero}, {"chunk a", "end 1 file", "fail 2 bad"}, 3},
    };
    for (const Case& c : cases) {
        const Reading r = runScript(c.script, 0, qxhost::kStrictHost);
        EXPECT_EQ(r.events, c.events) << c.what;
        EXPECT_EQ(r.calls, c.calls) << c.what;
    }
}

TEST(HostLoop, CallBoundAndNoCallsAfterTheEnd) {
    const Reading bounded = runScript(times(100, chunk("a")), 5);
    EXPECT_EQ(bounded.end, qxhost::End::CallBound);
    EXPECT_EQ(bounded.calls, 5);

    Script script{{chunk("a"), zero}};
    std::vector<char> out(1024);
    Events events;
    qxhost::ReadLoop loop(&scriptedRead, &script, qxhost::Buffers{out.data(), 1024, nullptr, 0}, recorder(events));
    EXPECT_EQ(loop.run(), qxhost::End::EndOfFile);
    const long calls = loop.calls();
    EXPECT_FALSE(loop.step());
    EXPECT_EQ(loop.calls(), calls);
    EXPECT_EQ(events, (Events{"chunk a", "end 1 "}));  // no name buffer: an empty name
}

// Buffers asked for before every call, and views that stay inside them whatever the reader
// answers: a chunk longer than its buffer, a message or a name without its NUL.
TEST(HostLoop, BuffersOfEachCallBoundTheViews) {
    // Longer than the chunk the reader claims below: a view past its buffer would read x.
    std::vector<char> out(2048, 'x');
    std::vector<char> name(8, 'n');
    const int sizes[] = {16, 4, 32};
    std::vector<int> seen;
    int call = 0;
    const auto read = [&seen](void*, char* buffer, int outSize, char*, int) {
        seen.push_back(outSize);
        std::fill(buffer, buffer + outSize, 'y');  // no NUL anywhere
        return seen.size() == 1 ? 1000 : seen.size() == 2 ? 0 : -1;
    };
    Events events;
    qxhost::ReadLoop loop(
        read, static_cast<void*>(nullptr),
        [&] {
            return qxhost::Buffers{out.data(), sizes[call++ % 3], name.data(), static_cast<int>(name.size())};
        },
        recorder(events), 3);
    EXPECT_EQ(loop.run(), qxhost::End::CallBound);
    EXPECT_EQ(seen, (std::vector<int>{16, 4, 32}));
    EXPECT_EQ(events, (Events{"chunk " + std::string(16, 'y'), "end 1 nnnnnnnn", "fail 2 " + std::string(32, 'y')}));
}

}  // namespace
