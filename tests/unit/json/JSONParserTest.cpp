// The JSON reader: one table of texts and the tree or error each gives, plus typed access.
#include "json/JSONParser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>

namespace {

using Tavic::JSONArray;
using Tavic::JSONObject;
using Tavic::JSONParser;
using Tavic::JSONValue;

// Canonical rendering of a tree: ints as i:N, doubles as d:N, strings in <>.
std::string Describe(const JSONValue& v)
{
    std::ostringstream out;
    // Each number is the tag of one kind of value, and an unlisted tag would render as an empty
    // string. Cases 5 and 6 recurse into their members.
    switch (v.Tag()) {
    case 0: out << "null"; break;
    case 1: out << (v.AsBool() ? "true" : "false"); break;
    case 2: out << "i:" << v.AsInt(); break;
    // The stream keeps its default six significant digits, so 1e3 shows as d:1000, and doubles
    // that differ only beyond that look the same.
    case 3: out << "d:" << v.AsNumber(); break;
    case 4: out << "<" << v.AsString() << ">"; break;
    case 5: {
        out << "{";
        // Empty before the first member and a comma afterwards, which leaves no trailing separator
        // and renders an empty object as {}.
        const char* sep = "";
        // Nothing is sorted here, so the key order in the expected texts checks the order that
        // Members() itself gives.
        for (const auto& [key, value] : v.AsObject().Members()) {
            out << sep << key << "=" << Describe(value);
            sep = ",";
        }
        out << "}";
        break;
    }
    case 6: {
        out << "[";
        const char* sep = "";
        for (const auto& value : v.AsArray().Elements()) {
            out << sep << Describe(value);
            sep = ",";
        }
        out << "]";
        break;
    }
    }
    return out.str();
}

// Parses and renders, or names the exception: "runtime_error: <message>" and so on.
std::string ParseOrError(const std::string& text)
{
    // The three types don't derive from one another, so the order of the handlers is free. Another
    // exception, such as std::bad_variant_access, passes through and fails the calling test.
    try {
        return Describe(JSONParser::Parse(text));
    } catch (const std::invalid_argument& e) {
        return std::string("invalid_argument: ") + e.what();
    } catch (const std::out_of_range& e) {
        return std::string("out_of_range: ") + e.what();
    } catch (const std::runtime_error& e) {
        return std::string("runtime_error: ") + e.what();
    }
}

// {k={k=...null...}} nested depth times.
std::string DescribeNested(int depth)
{
    std::string out = "null";
    // Wraps from the inside out: depth 2 gives {k=null}, then {k={k=null}}.
    for (int i = 0; i < depth; ++i) {
        out = "{k=" + out + "}";
    }
    return out;
}

// One row of the table. The expected text is either a rendering from Describe or an error line
// from ParseOrError, so good and bad input share one comparison.
struct Case {
    std::string text;
    std::string expected;
};

TEST(JSONParser, TableOfTexts)
{
    // The pair sits on both sides of the nesting limit: 512 open arrays still parse, one more is
    // refused.
    const std::string deep512 = std::string(512, '[') + std::string(512, ']');
    const std::string deep513 = std::string(513, '[') + std::string(513, ']');
    std::string objects513 = "null";
    for (int i = 0; i < 513; ++i) {
        objects513 = R"({"k":)" + objects513 + "}";
    }
    // Peels off the outermost object to get the 512-level text: the opening {"k": is 5 characters
    // and the closing brace 1, hence the start at 5 and the length less 6.
    const std::string objects512 = objects513.substr(5, objects513.size() - 6);
    // Error rows compare the whole message, including the stoi and stod wording of Microsoft's
    // standard library. Integers must fit 32 bits: 2147483648 is an error and doesn't turn into a
    // double. Texts with a zero byte are built with an explicit length, since a plain literal
    // would be cut there, and "12\0" "3" is split so the 3 isn't read as part of the octal escape.
    // In "a\"b" the string ends at the quote after the backslash, and the rest is ignored as
    // trailing text.
    const Case cases[] = {
        // numbers: int without fraction or exponent, double otherwise
        {"[1, 2.5, -3, 1e3, 2.5E-1]", "[i:1,d:2.5,i:-3,d:1000,d:0.25]"},
        {"007", "i:7"},
        {"1.", "d:1"},
        {"-.5", "d:-0.5"},
        {"1e+2", "d:100"},
        {"-2147483648", "i:-2147483648"},
        {"2147483647", "i:2147483647"},
        {"2147483648", "out_of_range: stoi argument out of range"},
        {"-2147483649", "out_of_range: stoi argument out of range"},
        {"99999999999999999999", "out_of_range: stoi argument out of range"},
        {"-", "invalid_argument: invalid stoi argument"},
        {"-x", "invalid_argument: invalid stoi argument"},
        {"-.", "invalid_argument: invalid stod argument"},
        {"1e999", "out_of_range: stod argument out of range"},
        {"1e", "runtime_error: Invalid JSON number: exponent without digits"},
        {"1e+", "runtime_error: Invalid JSON number: exponent without digits"},
        {"[2E-]", "runtime_error: Invalid JSON number: exponent without digits"},
        {"-0", "i:0"},
        {"00000000002147483647", "i:2147483647"},
        {"-00000000002147483649", "out_of_range: stoi argument out of range"},
        {"[-12]", "[i:-12]"},
        {"1.5", "d:1.5"},
        {std::string("12\0" "3", 4), "i:12"},
        {std::string("1.5\0" "e9", 6), "d:1.5"},
        {"+1", "runtime_error: Invalid JSON value"},
        {".5", "runtime_error: Invalid JSON value"},
        // strings are verbatim: no escapes, line breaks kept
        {R"("a\b")", R"(<a\b>)"},
        {R"("a\"b")", R"(<a\>)"},
        {"\"line\nbreak\"", "<line\nbreak>"},
        {R"({"a key longer than a short string": "a value longer than a short string"})",
         "{a key longer than a short string=<a value longer than a short string>}"},
        {"\"open", "runtime_error: Unterminated JSON string: no closing quote before the end of the text"},
        // literals
        {"null", "null"},
        {"true", "true"},
        {"false", "false"},
        {"truex", "true"},
        {"tru", "runtime_error: Invalid JSON boolean value"},
        {"trux", "runtime_error: Invalid JSON boolean value"},
        {"fals", "runtime_error: Invalid JSON boolean value"},
        {"nul", "runtime_error: Invalid JSON null value"},
        {"nulL", "runtime_error: Invalid JSON null value"},
        {"", "runtime_error: Invalid JSON value"},
        {" \t\r\n\v\f", "runtime_error: Invalid JSON value"},
        {"x", "runtime_error: Invalid JSON value"},
        // arrays: commas optional, one leading comma skipped
        {"[1 2 3]", "[i:1,i:2,i:3]"},
        {"[,1]", "[i:1]"},
        {"[1,,2]", "runtime_error: Invalid JSON value"},
        {"[1,]", "runtime_error: Invalid JSON value"},
        {"[1, 2", "runtime_error: Invalid JSON value"},
        {"[]", "[]"},
        {"{}", "{}"},
        // objects: keys sorted byte-wise, the later duplicate wins, commas optional
        {R"({"b": 1 "a": [true null], "B": {}})", "{B={},a=[true,null],b=i:1}"},
        {R"({"k": 1, "k": 2})", "{k=i:2}"},
        {"{\"\xc3\xa9\": 1, \"z\": 2, \"\": 3, \"zz\": 4}", "{=i:3,z=i:2,zz=i:4,\xc3\xa9=i:1}"}, // bytes as unsigned
        {R"({"b":1 "a":2 "b":3 "c":4 "a":5 "d":6 "e":7 "f":8 "g":9 "h":10 "i":11 "j":12 "k":13 "l":14 "m":15 "n":16
            "o":17 "p":18 "q":19 "r":20 "s":21 "t":22 "u":23 "v":24 "w":25 "x":26 "y":27 "z":28 "A":29 "B":30 "C":31
            "D":32 "a":33})",
         "{A=i:29,B=i:30,C=i:31,D=i:32,a=i:33,b=i:3,c=i:4,d=i:6,e=i:7,f=i:8,g=i:9,h=i:10,i=i:11,j=i:12,k=i:13,"
         "l=i:14,m=i:15,n=i:16,o=i:17,p=i:18,q=i:19,r=i:20,s=i:21,t=i:22,u=i:23,v=i:24,w=i:25,x=i:26,y=i:27,z=i:28}"},
        {R"({"k" 1})", "runtime_error: Expected colon in JSON object"},
        {R"({"k")", "runtime_error: Expected colon in JSON object"},
        {R"({k: 1})", "runtime_error: Expected a quoted key in JSON object"},
        {R"({"k": 1,})", "runtime_error: Expected a quoted key in JSON object"},
        {"{", "runtime_error: Expected a quoted key in JSON object"},
        {R"({"open)", "runtime_error: Unterminated JSON object key: no closing quote before the end of the text"},
        // text after the root value is ignored; a zero byte ends the text
        {"1 trailing garbage", "i:1"},
        {std::string("\"ab\0cd\"", 7), "runtime_error: Unterminated JSON string: no closing quote before the end of the text"},
        {std::string("[1\0 2]", 6), "runtime_error: Invalid JSON value"},
        // nesting limit
        {deep512, std::string(512, '[') + std::string(512, ']')},
        {deep513, "runtime_error: JSON nesting deeper than 512 levels"},
        {objects512, DescribeNested(512)},
        {objects513, "runtime_error: JSON nesting deeper than 512 levels"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row, each
    // identified by its text.
    for (const Case& c : cases) {
        EXPECT_EQ(ParseOrError(c.text), c.expected) << "text: " << c.text;
    }
}

TEST(JSONParser, TypedAccessChecksTheKind)
{
    // "i" and "d" have equal values but different kinds, because the fraction in 2.0 makes it a
    // double.
    JSONValue root = JSONParser::Parse(R"({"i": 2, "d": 2.0, "s": "x", "a": [1]})");
    const JSONObject& object = root.AsObject();

    // AsNumber widens an int, but AsInt below refuses a double even when it is whole.
    EXPECT_EQ(object.Get("i").AsNumber(), 2.0);
    EXPECT_EQ(object.Get("i").AsInt(), 2);
    EXPECT_THROW(object.Get("d").AsInt(), std::bad_variant_access);
    // Get doesn't throw for an absent key but gives a null value, and AsInt then throws on that
    // null. Contains is what tells an absent key from a stored null.
    EXPECT_THROW(object.Get("missing").AsInt(), std::bad_variant_access);
    EXPECT_TRUE(object.Get("missing").IsNull());
    EXPECT_FALSE(object.Contains("missing"));
    EXPECT_THROW(object.Get("s").AsNumber(), std::bad_variant_access);
    EXPECT_THROW(root.AsArray(), std::bad_variant_access);
    // A try block instead of EXPECT_THROW, because the message is checked too. FAIL() returns from
    // the test if nothing is thrown.
    try {
        object.Get("a").AsObject();
        FAIL() << "no exception";
    } catch (const std::bad_variant_access& e) {
        EXPECT_STREQ(e.what(), "bad variant access");
    }

    const JSONArray& array = object.Get("a").AsArray();
    EXPECT_EQ(array.At(0).AsInt(), 1);
    try {
        // Index 1 is one past the end of the single-element array. Unlike Get on an object, At
        // throws rather than giving null.
        array.At(1);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector subscript");
    }
}

TEST(JSONParser, CopiesShareObjectsAndArrays)
{
    JSONValue a = JSONParser::Parse("{}");
    // Copies the handle, not the contents: both values now refer to the same object, so each Set
    // through b must show through a.
    JSONValue b = a;
    b.AsObject().Set("k", JSONValue(std::string("v")));
    EXPECT_EQ(a.AsObject().Get("k").AsString(), "v");
    // Setting an existing key replaces its value, here changing the kind from string to int as
    // well.
    b.AsObject().Set("k", JSONValue(3));
    EXPECT_EQ(a.AsObject().Get("k").AsInt(), 3);
    // The new keys fall on either side of "k", so the rendering shows that Set keeps the sorted
    // order, and that a null value still counts as a member.
    b.AsObject().Set("a", JSONValue(true));
    b.AsObject().Set("z", JSONValue());
    EXPECT_EQ(Describe(a), "{a=true,k=i:3,z=null}");
}

// A subtree or string kept from a tree outlives the tree; values of other trees stored into a tree
// live as long as it holds them. (Run under AddressSanitizer, this also checks nothing leaks.)
TEST(JSONParser, ValuesOutliveTheirTree)
{
    // Forty characters are too many for the small-string buffers of the common standard libraries,
    // so the text lies on the heap, where the sanitizer can notice a use after release.
    const std::string longText(40, 'x');
    JSONValue inner;
    JSONValue text;
    {
        JSONValue root = JSONParser::Parse(R"({"a": {"b": [1, ")" + longText + R"("]}, "c": 2})");
        inner = root.AsObject().Get("a");
        // Both handles are taken from inside root, which is destroyed at the end of this block.
        // What they refer to has to survive without it.
        text = inner.AsObject().Get("b").AsArray().At(1);
    }
    EXPECT_EQ(text.AsString(), longText);

    JSONValue other = JSONParser::Parse(R"([")" + longText + R"("])");
    inner.AsObject().Set("c", other);
    // "d" becomes a second reference to the array under "b", so the two Add calls that follow
    // appear under both keys.
    inner.AsObject().Set("d", inner.AsObject().Get("b"));
    inner.AsObject().Get("b").AsArray().Add(JSONValue(longText));
    inner.AsObject().Get("b").AsArray().Add(other);
    // Drops the test's own handle, leaving the array from the second parse held only from within
    // inner.
    other = JSONValue();
    const std::string x = "<" + longText + ">";
    // "b" and "d" show the same four elements: the parsed 1 and text, the added text, and the
    // other tree's array, which also appears under "c".
    EXPECT_EQ(Describe(inner), "{b=[i:1," + x + "," + x + ",[" + x + "]],c=[" + x + "],d=[i:1," + x + "," + x + ",[" + x + "]]}");

    // Only the reference under "c" goes here: the same array is still the last element of "b", and
    // so of "d".
    inner.AsObject().Set("c", JSONValue(false)); // releases the other tree's array
    text = JSONValue();
    EXPECT_EQ(Describe(inner.AsObject().Get("c")), "false");
}

} // namespace
