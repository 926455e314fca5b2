/*
 * Checks the XML reader and its node tree from parsing to printing, cloning and release. Most
 * tests pass a string to Parse, which returns the document even when loading failed, so that the
 * recorded error and the partial tree can be examined. Expected trees are often compared as
 * printed text. Two tests also measure the node pool, which is shared by the whole process: their
 * exact byte counts hold only if no other nodes are alive, so documents and copies must be
 * released before the final check.
 */
#include "HostileFile.h"
#include "TempFolder.h"
#include "TiXml.h"
#include "TiXmlPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

// Parses a text through LoadFromData, which takes over a copy.
std::unique_ptr<TiXmlDocument> Parse(const std::string& text, bool* ok = nullptr)
{
    auto document = std::make_unique<TiXmlDocument>();
    char* buffer = new char[text.size() + 1];
    std::memcpy(buffer, text.data(), text.size());
    const bool loaded = document->LoadFromData(buffer, text.size());
    if (text.empty())
        delete[] buffer; // a length of 0 leaves the buffer with its owner
    if (ok != nullptr)
        *ok = loaded;
    return document;
}

// Depth 0 starts without indentation. Comparing this text covers names, values and order in a
// whole tree at once.
std::string Printed(const TiXmlNode& node)
{
    std::string out;
    node.Write(out, 0);
    return out;
}

// The placeholders keep a missing root or missing text apart from an empty string. The result is a
// string rather than a pointer because the text belongs to the document, which is destroyed on
// return.
std::string RootText(const std::string& xml)
{
    bool ok = false;
    auto document = Parse(xml, &ok);
    EXPECT_TRUE(ok) << xml << ": " << document->ErrorDesc();
    const TiXmlElement* root = document->RootElement();
    if (root == nullptr)
        return "<no root>";
    const char* text = root->GetText();
    return text != nullptr ? text : "<no text>";
}

} // namespace

TEST(Xml, ElementTextIsCondensedAndDecoded)
{
    struct Case {
        const char* xml;
        const char* text;
    };
    // Runs of whitespace fold to one space and the ends are trimmed, but CDATA keeps its bytes.
    // The name br stands for a line feed, and an unknown reference loses just its ampersand.
    // GetText looks at the first child alone, so a comment or element in front of the text hides
    // it.
    const Case cases[] = {
        {"<a>a&br;b</a>", "a\nb"},
        {"<a>a\n   b</a>", "a b"},
        {"<a>   word \t </a>", "word"},
        {"<a>x &amp; y</a>", "x & y"},
        {"<a>&foo;</a>", "foo;"},
        {"<a>&#65;&#x42;&#x6a;</a>", "ABj"},
        {"<a>&lt;&gt;&quot;&apos;</a>", "<>\"'"},
        // A line feed from a reference survives condensing; the spaces after it do not.
        {"<a>a&#10;  b</a>", "a\n b"},
        {"<a><![CDATA[ <raw> &amp;\n ]]></a>", " <raw> &amp;\n "},
        {"<a><!--note-->text</a>", "<no text>"},
        {"<a><b/>text</a>", "<no text>"},
        {"<a>\xC3\xA9t\xC3\xA9</a>", "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RootText(c.xml), c.text) << c.xml;
}

TEST(Xml, MalformedDocumentsRecordTheirError)
{
    struct Case {
        const char* xml;
        int error;
    };
    // An element that runs into the end of the input fails as an unreadable value, while one met
    // by another element's end tag fails on that tag. The end tag must match the whole name, so
    // "ab" does not close "a". Text outside an element does not count as content, which makes
    // "just text" an empty document.
    const Case cases[] = {
        {"<a>&#x4G;</a>", TIXML_ERROR_READING_ELEMENT_VALUE},
        {"<a>&#65</a>", TIXML_ERROR_READING_ELEMENT_VALUE},
        {"<a>", TIXML_ERROR_READING_ELEMENT_VALUE},
        {"<a>text", TIXML_ERROR_READING_ELEMENT_VALUE},
        {"<a><b></a>", TIXML_ERROR_READING_END_TAG},
        {"<a x='1' x='2'/>", TIXML_ERROR_PARSING_ELEMENT},
        {"<a x='1/>", TIXML_ERROR_PARSING_ELEMENT},
        {"<a x=1\"2/>", TIXML_ERROR_READING_ATTRIBUTES},
        {"<a x/>", TIXML_ERROR_READING_ATTRIBUTES},
        {"<a / >", TIXML_ERROR_PARSING_EMPTY},
        {"<a></b>", TIXML_ERROR_READING_END_TAG},
        {"<a></ab>", TIXML_ERROR_READING_END_TAG},
        {"<a><![CDATA[x</a>", TIXML_ERROR_PARSING_CDATA},
        {"<a><!DOCTYPE x</a", TIXML_ERROR_PARSING_UNKNOWN},
        {" \n\t ", TIXML_ERROR_DOCUMENT_EMPTY},
        {"just text", TIXML_ERROR_DOCUMENT_EMPTY},
    };
    for (const Case& c : cases) {
        bool ok = true;
        auto document = Parse(c.xml, &ok);
        EXPECT_FALSE(ok) << c.xml;
        EXPECT_TRUE(document->Error()) << c.xml;
        EXPECT_EQ(document->ErrorId(), c.error) << c.xml;
        EXPECT_STREQ(document->ErrorDesc(), TiXmlBase::kErrorTexts[c.error]) << c.xml;
    }

    // The first error stays, located where it happened; the nodes read so far stay in the tree.
    auto document = Parse("<a>\n  <b x=1\"/>\n</a>");
    EXPECT_EQ(document->ErrorId(), TIXML_ERROR_READING_ATTRIBUTES);
    // Rows and columns count from 0. On the second line the two spaces take columns 0 and 1 and
    // the element starts at 2, which puts the stray quote at column 8.
    EXPECT_EQ(document->ErrorRow(), 1);
    EXPECT_EQ(document->ErrorCol(), 8);
    ASSERT_NE(document->RootElement(), nullptr);
    EXPECT_NE(document->RootElement()->FirstChildElement("b"), nullptr);
}

TEST(Xml, NestingIsCapped)
{
    auto nested = [](int depth) {
        std::string xml;
        for (int i = 0; i < depth; ++i)
            xml += "<e>";
        for (int i = 0; i < depth; ++i)
            xml += "</e>";
        return xml;
    };
    bool ok = false;
    // 256 levels are the deepest accepted nesting; one more is refused.
    Parse(nested(256), &ok);
    EXPECT_TRUE(ok);
    auto tooDeep = Parse(nested(257), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(tooDeep->ErrorId(), TIXML_ERROR_READING_ELEMENT_VALUE);
    // Far deeper input fails the same way instead of exhausting the stack.
    auto hostile = Parse(std::string(1 << 20, '<').replace(0, 0, "<a>"), &ok);
    EXPECT_FALSE(ok);
    // None of these elements is closed, but the depth limit is reached long before the input ends.
    std::string opened;
    for (int i = 0; i < 200000; ++i)
        opened += "<e>";
    auto deep = Parse(opened, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(deep->ErrorId(), TIXML_ERROR_READING_ELEMENT_VALUE);
}

TEST(Xml, AttributesKeepOrderAndWhitespace)
{
    bool ok = false;
    auto document = Parse("<a z=\"1\" y=' two  words ' x=abc/><b u=v/>", &ok);
    ASSERT_TRUE(ok) << document->ErrorDesc();
    const TiXmlElement* a = document->RootElement();
    ASSERT_NE(a, nullptr);
    std::string order;
    for (const TiXmlAttribute* attribute = a->FirstAttribute(); attribute != nullptr; attribute = attribute->Next())
        order += attribute->NameStr();
    EXPECT_EQ(order, "zyx");
    // Attribute values keep their spaces, unlike element text, which is condensed.
    EXPECT_STREQ(a->Attribute("y"), " two  words ");
    EXPECT_STREQ(a->Attribute("x"), "abc"); // the unquoted value ends at the slash
    EXPECT_EQ(a->Attribute("X"), nullptr);
    // Several top-level elements: the first is the root.
    EXPECT_STREQ(a->NextSiblingElement()->Attribute("u"), "v");
    EXPECT_EQ(a->NextSiblingElement("c"), nullptr);

    auto entities = Parse("<a v='&lt;&#x41;&br;\t&unknown;'/>");
    // References are decoded as in text, and the tab stays. An unknown reference again loses its
    // ampersand only.
    EXPECT_STREQ(entities->RootElement()->Attribute("v"), "<A\n\tunknown;");
}

// Past a few attributes duplicates are found through a table of the names: the same answers as
// the walk, at every position, also once the table is large enough to be mapped on its own, and
// copies keep every attribute in order.
TEST(Xml, ManyAttributesStillRefuseDuplicates)
{
    // Writes attributes a0, a1 and so on, each with its index as value, then repeats one name at
    // the end. A negative duplicateOf adds no repeat: count 3 with duplicateOf 1 gives a0, a1, a2
    // and a second a1.
    auto element = [](int count, int duplicateOf) {
        std::string xml = "<e";
        for (int i = 0; i < count; ++i)
            xml += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
        if (duplicateOf >= 0)
            xml += " a" + std::to_string(duplicateOf) + "='again'";
        return xml + "/>";
    };
    struct Case {
        int count;
        int duplicateOf;
    };
    // The repeated name is taken from the start, the middle and the end of the list, so a search
    // that misses its first or last entry is noticed.
    for (const Case c : {Case{3, 1}, Case{15, 0}, Case{16, 15}, Case{17, 0}, Case{17, 16}, Case{40, 3}, Case{40, 39},
                         Case{16, -1}, Case{17, -1}, Case{5000, -1}, Case{5000, 4998}, Case{5000, 0},
                         Case{70000, -1}, Case{70000, 69998}, Case{70000, 17}}) {
        SCOPED_TRACE(std::to_string(c.count) + " attributes, again " + std::to_string(c.duplicateOf));
        bool ok = false;
        auto document = Parse(element(c.count, c.duplicateOf), &ok);
        EXPECT_EQ(ok, c.duplicateOf < 0);
        if (!ok) {
            EXPECT_EQ(document->ErrorId(), TIXML_ERROR_PARSING_ELEMENT);
            continue;
        }
        // Walking the copy instead of the original tests parsing and cloning together: each value
        // must equal its position.
        std::unique_ptr<TiXmlNode> copy(document->RootElement()->Clone());
        int i = 0;
        for (const TiXmlAttribute* a = copy->ToElement()->FirstAttribute(); a != nullptr; a = a->Next(), ++i)
            EXPECT_EQ(a->ValueStr(), std::to_string(i));
        // The loop would also pass on a list cut short, so the number of attributes is compared
        // separately.
        EXPECT_EQ(i, c.count);
        EXPECT_STREQ(copy->ToElement()->Attribute(("a" + std::to_string(c.count - 1)).c_str()),
                     std::to_string(c.count - 1).c_str());
    }
}

// Nodes come from the reader's pool: a document's nodes are reused by the next one, nodes may be
// freed on another thread, and once none is alive the pool keeps only its first 8 MiB.
TEST(Xml, PoolReusesNodesAndGivesBackAllButItsFirstBlocks)
{
    constexpr size_t kKept = TiXmlPool::kKeptBlocks * TiXmlPool::kBlockSize;
    std::string xml = "<list>";
    for (int i = 0; i < 60000; ++i)
        xml += "<item id='" + std::to_string(i) + "' name='n'>text " + std::to_string(i) + "</item>";
    xml += "</list>";

    auto big = Parse(xml);
    ASSERT_NE(big->RootElement(), nullptr);
    // Read while the document is alive; after its release the figure has dropped to the kept
    // blocks.
    const size_t peak = TiXmlPool::GetHeldBytes();
    EXPECT_GT(peak, kKept);
    big.reset();
    EXPECT_EQ(TiXmlPool::GetHeldBytes(), kKept);

    // Read on a worker, dropped here: the same pool either way.
    std::unique_ptr<TiXmlDocument> fromWorker;
    // The join comes before any use of the document, so the worker's assignment is complete and
    // visible here.
    std::thread([&] { fromWorker = Parse(xml); }).join();
    // Parsing the same text again must fit in the earlier peak, which shows that freed nodes are
    // reused and do not pile up per thread.
    EXPECT_LE(TiXmlPool::GetHeldBytes(), peak);
    std::unique_ptr<TiXmlNode> copy(fromWorker->RootElement()->Clone());
    // The original goes first, so the checks that follow fail if the copy still relies on its
    // nodes.
    fromWorker.reset();
    EXPECT_EQ(copy->ToElement()->FirstChildElement("item")->Attribute("id"), std::string("0"));
    EXPECT_STREQ(copy->LastChild()->ToElement()->GetText(), "text 59999");
    // The pool can shrink only now, as the copy's nodes kept it in use after the document had
    // gone.
    copy.reset();
    EXPECT_EQ(TiXmlPool::GetHeldBytes(), kKept);
}

// A document past the pool's kept blocks goes on in its large blocks: every sibling keeps its
// place and its own attribute, and the large blocks go back with the document.
TEST(Xml, SiblingsKeepTheirOrderAcrossThePoolsBlocks)
{
    constexpr int kItems = 80000;
    std::string xml = "<list>";
    for (int i = 0; i < kItems; ++i)
        xml += "<item n='" + std::to_string(i) + "'/>";
    xml += "</list>";
    auto document = Parse(xml);
    ASSERT_NE(document->RootElement(), nullptr);
    const size_t kept = TiXmlPool::kKeptBlocks * TiXmlPool::kBlockSize;
    // This many items must overflow the kept blocks into at least one large block; otherwise the
    // test would not cross the boundary it is about.
    EXPECT_GE(TiXmlPool::GetHeldBytes(), kept + TiXmlPool::kLargeBlockSize);
    int count = 0;
    const TiXmlNode* previous = nullptr;
    for (const TiXmlElement* item = document->RootElement()->FirstChildElement(); item != nullptr;
         item = item->NextSiblingElement(), ++count) {
        const char* n = item->Attribute("n");
        // Checks the backward link as well as the value. The first mismatch ends the walk, so one
        // broken link does not report thousands of failures.
        if (n == nullptr || n != std::to_string(count) || item->PreviousSibling() != previous) {
            ADD_FAILURE() << "item " << count << " reads n=" << (n != nullptr ? n : "(none)");
            break;
        }
        previous = item;
    }
    EXPECT_EQ(count, kItems);
    // After a full walk the last item visited must also be the parent's last child, tying the
    // forward links to the end pointer.
    EXPECT_EQ(document->RootElement()->LastChild(), previous);
    document.reset();
    EXPECT_EQ(TiXmlPool::GetHeldBytes(), kept);
}

TEST(Xml, TypedAttributeQueries)
{
    auto document = Parse(
        "<a on='on' yes='Yes' upper='TRUE' ten='10' onehalf='1.5' half='0.5' no='No' empty=''"
        " hex='0x10' trail='12abc' spaced='  -7' word='abc' px='2.5px' big='99999999999'/>");
    const TiXmlElement* a = document->RootElement();
    ASSERT_NE(a, nullptr);

    struct BoolCase {
        const char* name;
        int result;
        bool value;
    };
    // The words yes, no and true are accepted in different cases, but "on" is not a boolean.
    // Numbers work too: 10 and 1.5 are true, whereas 0.5 is false, as its whole part is 0.
    const BoolCase bools[] = {
        {"on", TIXML_WRONG_TYPE, false}, {"yes", TIXML_SUCCESS, true}, {"upper", TIXML_SUCCESS, true},
        {"ten", TIXML_SUCCESS, true}, {"onehalf", TIXML_SUCCESS, true}, {"half", TIXML_SUCCESS, false},
        {"no", TIXML_SUCCESS, false}, {"empty", TIXML_WRONG_TYPE, false}, {"missing", TIXML_NO_ATTRIBUTE, false},
    };
    for (const BoolCase& c : bools) {
        // Starts as the opposite of the expected value, so a successful query must really write.
        // For a failed query the same start shows that the output was left alone.
        bool value = !c.value;
        const bool untouched = value;
        EXPECT_EQ(a->QueryBoolAttribute(c.name, &value), c.result) << c.name;
        EXPECT_EQ(value, c.result == TIXML_SUCCESS ? c.value : untouched) << c.name;
    }

    struct IntCase {
        const char* name;
        int result;
        int value;
    };
    // Reading is decimal and stops at the first character that does not fit: "0x10" gives 0 and
    // "12abc" gives 12. Leading spaces are skipped, and a number that is too large ends up as
    // INT_MAX. Where no number can be read, the initial 99 remains.
    const IntCase ints[] = {
        {"hex", TIXML_SUCCESS, 0}, {"trail", TIXML_SUCCESS, 12}, {"spaced", TIXML_SUCCESS, -7},
        {"word", TIXML_WRONG_TYPE, 99}, {"missing", TIXML_NO_ATTRIBUTE, 99}, {"big", TIXML_SUCCESS, INT_MAX},
    };
    for (const IntCase& c : ints) {
        int value = 99;
        EXPECT_EQ(a->QueryIntAttribute(c.name, &value), c.result) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }

    double number = 0.0;
    EXPECT_EQ(a->QueryDoubleAttribute("px", &number), TIXML_SUCCESS);
    EXPECT_EQ(number, 2.5);
    EXPECT_EQ(a->QueryDoubleAttribute("word", &number), TIXML_WRONG_TYPE);
    // The failed query leaves the earlier 2.5 in place.
    EXPECT_EQ(number, 2.5);
}

TEST(Xml, EncodingFollowsMarkAndDeclaration)
{
    struct Case {
        const char* xml;
        const char* text;
        bool mark;
    };
    // Character references depend on the encoding in force. A byte-order mark, a UTF-8 declaration
    // or a declaration without an encoding selects UTF-8, where 0x416 becomes the bytes D0 96.
    // With another encoding or no declaration just the low byte is kept, so 0x416 becomes 0x16.
    const Case cases[] = {
        {"\xEF\xBB\xBF<a>&#x416;</a>", "\xD0\x96", true},
        {"<?xml version='1.0' encoding='UTF-8'?><a>&#x416;&#x1F600;</a>", "\xD0\x96\xF0\x9F\x98\x80", false},
        {"<?xml version='1.0'?><a>&#x416;</a>", "\xD0\x96", false},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><a>&#x416;</a>", "\x16", false},
        {"<a>&#x416;</a>", "\x16", false},
        // A code point UTF-8 cannot carry produces nothing.
        {"<?xml version='1.0'?><a>x&#x200000;&#99999999999999999999999;y</a>", "xy", false},
    };
    for (const Case& c : cases) {
        bool ok = false;
        auto document = Parse(c.xml, &ok);
        ASSERT_TRUE(ok) << c.xml;
        EXPECT_EQ(std::string(document->RootElement()->GetText()), c.text) << c.xml;
        EXPECT_EQ(document->HasByteOrderMark(), c.mark) << c.xml;
    }
    // The opening is accepted in upper case, either kind of quote works, and the unknown word at
    // the end is skipped without an error.
    auto declaration = Parse("<?XML version=\"1.0\" encoding=\"latin1\" standalone='yes' other?><a/>");
    const TiXmlDeclaration* d = declaration->FirstChild()->ToDeclaration();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->Version(), "1.0");
    EXPECT_STREQ(d->Encoding(), "latin1");
    EXPECT_STREQ(d->Standalone(), "yes");

    // A declaration cut short ends the document quietly, keeping what was read.
    bool ok = false;
    auto cut = Parse("<?xml version='1.0'", &ok);
    EXPECT_TRUE(ok);
    ASSERT_NE(cut->FirstChild(), nullptr);
    EXPECT_STREQ(cut->FirstChild()->ToDeclaration()->Version(), "1.0");
}

TEST(Xml, LineEndsAndLocations)
{
    const std::string lf = "<a>\n\t<b x='1'/>\n  <c>one\ntwo</c>\n</a>";
    std::string cr = lf;
    std::string crlf;
    for (char& ch : cr)
        if (ch == '\n')
            ch = '\r';
    // Builds the CRLF form from the line-feed original, so the three texts differ in nothing but
    // their line ends.
    for (char ch : lf)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    auto reference = Parse(lf);
    for (const std::string& variant : {cr, crlf}) {
        auto document = Parse(variant);
        ASSERT_FALSE(document->Error());
        // Equal printed text shows that a CR or a CRLF pair acts as a single line feed.
        EXPECT_EQ(Printed(*document), Printed(*reference));
        const TiXmlElement* b = document->RootElement()->FirstChildElement("b");
        EXPECT_EQ(b->Row(), 1);
        EXPECT_EQ(b->Column(), 4); // a tab moves to the next multiple of four
        const TiXmlElement* c = document->RootElement()->FirstChildElement("c");
        // A CRLF counted as two line ends would put this element on a later row than 2.
        EXPECT_EQ(c->Row(), 2);
        EXPECT_EQ(c->Column(), 2);
        EXPECT_STREQ(c->GetText(), "one two");
    }
    // In UTF-8 mode a sequence is one column and the byte-order mark none.
    auto utf8 = Parse("\xEF\xBB\xBF<a>\xD0\x96<b/></a>");
    // The root's start tag takes columns 0 to 2 and the two-byte character column 3, so the
    // element begins at 4. Counting bytes would give 5, or 8 with the mark included.
    EXPECT_EQ(utf8->RootElement()->FirstChildElement()->Column(), 4);
}

TEST(Xml, DocumentsWithoutRoot)
{
    bool ok = false;
    auto comment = Parse("<!-- only a comment -->", &ok);
    EXPECT_TRUE(ok);
    // A document with no element still loads successfully, so callers must check the root for
    // null.
    EXPECT_EQ(comment->RootElement(), nullptr);
    ASSERT_NE(comment->FirstChild(), nullptr);
    EXPECT_STREQ(comment->FirstChild()->Value(), " only a comment ");

    TiXmlDocument empty;
    // A null buffer or a length of 0 is refused without recording an error, so the return value is
    // the sole sign of it. The buffer of length 0 stays with the caller, who deletes it.
    EXPECT_FALSE(empty.LoadFromData(nullptr, 5));
    char* buffer = new char[1];
    EXPECT_FALSE(empty.LoadFromData(buffer, 0));
    delete[] buffer;
    EXPECT_FALSE(empty.Error());

    TempFolder folder;
    TiXmlDocument missing;
    EXPECT_FALSE(missing.LoadFile(folder.File("missing.xml").c_str()));
    EXPECT_EQ(missing.ErrorId(), TIXML_ERROR_OPENING_FILE);
    folder.Write("empty.xml", "");
    TiXmlDocument zero;
    EXPECT_FALSE(zero.LoadFile(folder.File("empty.xml").c_str()));
    // An empty file can be opened, so its error differs from that of a missing file or a
    // directory.
    EXPECT_EQ(zero.ErrorId(), TIXML_ERROR_DOCUMENT_EMPTY);
    TiXmlDocument directory;
    EXPECT_FALSE(directory.LoadFile(folder.Path().c_str()));
    EXPECT_EQ(directory.ErrorId(), TIXML_ERROR_OPENING_FILE);
    // Each of these paths must be refused like a file that cannot be opened. The time limit makes
    // a load that does not return in ten seconds fail the test.
    for (Hostile kind : kEveryHostile) {
        const std::string path = folder.File(HostileName(kind));
        ASSERT_TRUE(MakeHostile(path, kind));
        TiXmlDocument hostile;
        ASSERT_TRUE(EndsWithin(std::chrono::seconds(10), [&] { EXPECT_FALSE(hostile.LoadFile(path.c_str())); }))
            << HostileName(kind);
        EXPECT_EQ(hostile.ErrorId(), TIXML_ERROR_OPENING_FILE) << HostileName(kind);
    }
    folder.Write("good.xml", "<r>\r\n<e n='1'/></r>");
    TiXmlDocument good;
    EXPECT_TRUE(good.LoadFile(folder.File("good.xml").c_str()));
    // A document loaded from a file carries the path as its value.
    EXPECT_EQ(good.ValueStr(), folder.File("good.xml"));
    EXPECT_NE(good.RootElement()->FirstChildElement("e"), nullptr);
}

TEST(Xml, PrintingEscapesAndReadsBack)
{
    auto document = Parse("<a q='say \"hi\"'>&amp; &lt; &gt; &quot; &apos;&br;x</a>");
    const std::string printed = Printed(*document->RootElement());
    // A value containing double quotes is delimited by single ones, with its quotes escaped as
    // well. The line feed is written as a numeric reference, because a plain one would be
    // condensed to a space when read back.
    EXPECT_EQ(printed, "<a q='say &quot;hi&quot;'>&amp; &lt; &gt; &quot; &apos;&#x0A;x</a>");
    auto again = Parse(printed);
    EXPECT_STREQ(again->RootElement()->GetText(), document->RootElement()->GetText());
    EXPECT_STREQ(again->RootElement()->Attribute("q"), "say \"hi\"");

    auto full = Parse("<?xml version=\"1.0\"?><!DOCTYPE x><!--c--><r a=\"1\"><b>t</b><c/><![CDATA[z]]></r>");
    // An element holding just text stays on one line, while other children go on lines of their
    // own, indented by four spaces per level.
    EXPECT_EQ(Printed(*full),
        "<?xml version=\"1.0\" ?>\n<!DOCTYPE x>\n<!--c-->\n"
        "<r a=\"1\">\n    <b>t</b>\n    <c />\n    <![CDATA[z]]>\n\n</r>\n");

    // A hexadecimal reference in a value is written through as it stands.
    TiXmlElement element("e");
    element.SetAttribute("v", "&#x41; & \x01");
    // The lone ampersand is escaped, the one that begins the hexadecimal reference is not, and the
    // control character becomes a reference.
    EXPECT_EQ(Printed(element), "<e v=\"&#x41; &amp; &#x01;\" />");

    // Print writes the same text to a stream.
    char* streamed = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&streamed, &size);
    full->Print(stream, 0);
    // The stream must be closed before the buffer is read: open_memstream brings the pointer and
    // size up to date on a flush or close. The buffer then belongs to the caller, who frees it.
    std::fclose(stream);
    EXPECT_EQ(std::string(streamed, size), Printed(*full));
    std::free(streamed);
}

TEST(Xml, CloneIsADeepParentlessCopy)
{
    auto document = Parse("<r k='v' j='w'><a>text</a><![CDATA[raw]]><!--c--><u?></r>");
    std::unique_ptr<TiXmlNode> copy(document->RootElement()->Clone());
    // Printed before the document is released, because the comparison happens after the original
    // nodes are gone.
    const std::string expected = Printed(*document->RootElement());
    document.reset();
    ASSERT_NE(copy->ToElement(), nullptr);
    EXPECT_EQ(copy->Parent(), nullptr);
    EXPECT_EQ(copy->GetDocument(), nullptr);
    EXPECT_EQ(Printed(*copy), expected);
    EXPECT_EQ(copy->Row(), 0);
    const TiXmlNode* cdata = copy->FirstChild()->NextSibling();
    ASSERT_NE(cdata->ToText(), nullptr);
    // The CDATA mark has to survive cloning, since it decides whether the text is printed raw or
    // escaped.
    EXPECT_TRUE(cdata->ToText()->CDATA());

    auto original = Parse("<r/>");
    // Differs from the default of four, so a copy that merely fell back to the default would be
    // caught.
    original->SetTabSize(8);
    std::unique_ptr<TiXmlNode> documentCopy(original->Clone());
    EXPECT_EQ(documentCopy->ToDocument()->TabSize(), 8);
    EXPECT_NE(documentCopy->ToDocument()->RootElement(), nullptr);
}

TEST(Xml, LinkingADocumentIsRefused)
{
    TiXmlDocument document;
    // LinkEndChild returns the node it linked, which gives the test its pointer to the root.
    TiXmlElement* root = static_cast<TiXmlElement*>(document.LinkEndChild(new TiXmlElement("r")));
    EXPECT_EQ(root->LinkEndChild(new TiXmlDocument()), nullptr);
    // The refusal is recorded in the document that owns the root, although the call was made on
    // the element. The null result and the missing child show that the tree did not change.
    EXPECT_EQ(document.ErrorId(), TIXML_ERROR_DOCUMENT_TOP_ONLY);
    EXPECT_EQ(root->FirstChild(), nullptr);
}

TEST(XmlDeathTest, ContractsAreFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A node may have one parent at a time: the child already belongs to the first element when
    // the second tries to link it. The bars are escaped because the expected message is a regular
    // expression.
    EXPECT_DEATH(
        {
            TiXmlElement first("a");
            TiXmlElement second("b");
            TiXmlNode* child = first.LinkEndChild(new TiXmlElement("c"));
            second.LinkEndChild(child);
        },
        "node->_parent == nullptr \\|\\| node->_parent == this");
    // An error code must lie above 0 and below the number of error texts, as it serves as an index
    // into them; 16 is past the end.
    EXPECT_DEATH(
        {
            TiXmlDocument document;
            document.SetError(16, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        },
        "code > 0 && code < TIXML_ERROR_STRING_COUNT");
}
