/*
 * Parses, writes, copies and queries elements with their attributes and children. Parse reads the
 * tag name, then loops over attributes until the tag closes; for an element with content it hands
 * over to ReadContent, which creates child nodes and calls their Parse, so nesting becomes
 * recursion. ReadContent stops in front of an end tag and leaves it to Parse to check that the
 * name matches. A failure is recorded in the document and travels up as a null pointer. Attribute
 * names are kept unique by both Parse and SetAttribute, and Clone relies on that.
 */
#include "TiXmlElement.h"

#include "TiXmlDocument.h"
#include "TiXmlParsingData.h"
#include "TiXmlPool.h"
#include "TiXmlText.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstring>

namespace {

// Four spaces a level, so depth 2 gives eight; a negative depth counts as 0 instead of wrapping
// round to a huge size.
void Indent(std::string& out, int depth)
{
    out.append(static_cast<size_t>(depth > 0 ? depth : 0) * 4, ' ');
}

// Counts nesting for the parse under way and refuses to go deeper than the cap.
class DepthGuard
{
public:
    explicit DepthGuard(TiXmlParsingData* data) : _data(data)
    {
        if (_data != nullptr)
            ++_data->_depth;
    }
    ~DepthGuard()
    {
        if (_data != nullptr)
            --_data->_depth;
    }
    // The element being parsed has already counted itself, so one at exactly the cap passes and
    // the next level down is refused.
    bool TooDeep() const { return _data != nullptr && _data->_depth > TiXmlParsingData::kMaxDepth; }

private:
    TiXmlParsingData* _data;
};

// The names of one element's attributes, for the duplicate check past the first few: open
// addressing over the attributes' own names (nothing is copied; a slot keeps its name's hash, so
// a probe reads no other name), doubled as it fills, so that the check stays linear however many
// come. A hostile element's table is megabytes: it goes on huge pages, where the heap would map
// and fault it in a page at a time.
class NameTable
{
public:
    NameTable() = default;
    // The table owns its slot array, and a copy would release the same array twice.
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;
    ~NameTable() { Release(_slots, _size); }

    bool Empty() const { return _count == 0; }
    // Adds the name, which must outlive the table; false when it is there already.
    bool Insert(const std::string& name)
    {
        // Keeps the table at most half full, so a probe always meets an empty slot and ends. The
        // first name makes 64 slots, which hold 32 names; the 33rd gives 66 > 64 and doubles them.
        if ((_count + 1) * 2 > _size)
            Grow();
        const uint64_t hash = Hash(name);
        const size_t mask = _size - 1;
        // The size is a power of two, so the mask does the work of a remainder and wraps the probe
        // from the last slot to the first.
        for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
            Slot& slot = _slots[i];
            if (slot.name == nullptr) {
                slot = Slot{hash, &name};
                ++_count;
                return true;
            }
            // The stored hash is compared first, so the other name's characters are read only when
            // the hashes agree.
            if (slot.hash == hash && *slot.name == name)
                return false;
        }
    }

private:
    struct Slot {
        uint64_t hash;
        const std::string* name;
    };

    // Tables from this size on are mapped.
    static constexpr size_t kMappedBytes = 128 * 1024;

    static uint64_t Hash(const std::string& name)
    {
        // FNV-1a over the bytes. The cast to unsigned char keeps bytes above 127 from being
        // sign-extended, which would flip the upper bits of the hash as well.
        uint64_t hash = 0xcbf29ce484222325ull;
        for (const char c : name)
            hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        // FNV's low bits, which pick the slot, are weak: the high ones are mixed in.
        hash ^= hash >> 32;
        hash *= 0xd6e8feb86659fd93ull;
        return hash ^ (hash >> 32);
    }

    // Rounds up to whole large blocks: one byte more than a block takes two. Allocate and Release
    // both go through here, so a mapping is released with the size it was made with.
    static size_t MappedBytes(size_t bytes)
    {
        const size_t page = TiXmlPool::kLargeBlockSize;
        return (bytes + page - 1) / page * page;
    }

    static Slot* Allocate(size_t size)
    {
        const size_t bytes = size * sizeof(Slot);
        // With 16-byte slots, 4096 slots take 64 KB and come from the heap. The 2049th name
        // doubles them to 8192 slots, exactly 128 KB, and that table is mapped.
        void* memory = bytes >= kMappedBytes ? TiXmlPool::MapLarge(MappedBytes(bytes)) : ::operator new(bytes);
        // Zeroed memory makes every name pointer null, which is how Insert and Grow recognise a
        // free slot.
        std::memset(memory, 0, bytes);
        return static_cast<Slot*>(memory);
    }

    static void Release(Slot* slots, size_t size)
    {
        if (slots == nullptr)
            return;
        const size_t bytes = size * sizeof(Slot);
        // The size alone tells which allocator the memory came from, so it must be the slot count
        // that was given to Allocate.
        if (bytes >= kMappedBytes)
            TiXmlPool::UnmapLarge(slots, MappedBytes(bytes));
        else
            ::operator delete(slots);
    }

    void Grow()
    {
        const size_t size = _size == 0 ? 64 : _size * 2;
        Slot* slots = Allocate(size);
        const size_t mask = size - 1;
        for (size_t k = 0; k < _size; ++k) {
            if (_slots[k].name == nullptr)
                continue;
            // The stored hash gives the new place without reading the name again. The names are
            // known to differ, so the first free slot will do and nothing is compared.
            size_t i = static_cast<size_t>(_slots[k].hash) & mask;
            while (slots[i].name != nullptr)
                i = (i + 1) & mask;
            slots[i] = _slots[k];
        }
        Release(_slots, _size);
        _slots = slots;
        _size = size;
    }

    Slot* _slots = nullptr;
    size_t _size = 0;
    size_t _count = 0;
};

// Only the text is lowered, so the prefix must be given in lower case. A text shorter than the
// prefix fails at its terminating zero.
bool StartsWithIgnoringCase(const char* text, const char* prefix)
{
    for (; *prefix != 0; ++text, ++prefix) {
        if (*text == 0 || std::tolower(static_cast<unsigned char>(*text)) != *prefix)
            return false;
    }
    return true;
}

} // namespace

TiXmlElement::TiXmlElement(const std::string& tag)
    : TiXmlNode(TINYXML_ELEMENT)
{
    _value = tag;
}

TiXmlElement::~TiXmlElement()
{
    // Only the attributes are released here; the children go in the base destructor, which runs
    // afterwards.
    ClearAttributes();
}

void TiXmlElement::ClearAttributes()
{
    while (TiXmlAttribute* attribute = _attributes.First()) {
        // Taken out of the set before it is deleted, so that First does not return a dead
        // attribute on the next round.
        _attributes.Remove(attribute);
        delete attribute;
    }
}

const char* TiXmlElement::Attribute(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const TiXmlAttribute* attribute = _attributes.Find(name);
    return attribute != nullptr ? attribute->Value() : nullptr;
}

int TiXmlElement::QueryIntAttribute(const char* name, int* value) const
{
    const char* text = Attribute(name);
    if (text == nullptr)
        return TIXML_NO_ATTRIBUTE;
    char* end = nullptr;
    errno = 0;
    // Out-of-range numbers are clamped and still succeed: 99999999999 gives INT_MAX. Where long is
    // no wider than int, strtol has already stopped at the limit itself.
    const long parsed = std::strtol(text, &end, 10);
    if (end == text)
        return TIXML_WRONG_TYPE;
    *value = parsed > INT_MAX ? INT_MAX : parsed < INT_MIN ? INT_MIN : static_cast<int>(parsed);
    return TIXML_SUCCESS;
}

int TiXmlElement::QueryDoubleAttribute(const char* name, double* value) const
{
    const char* text = Attribute(name);
    if (text == nullptr)
        return TIXML_NO_ATTRIBUTE;
    char* end = nullptr;
    // The decimal point is the one of the current C locale. A number too large, such as 1e400,
    // comes back as infinity and still counts as success.
    const double parsed = std::strtod(text, &end);
    if (end == text)
        return TIXML_WRONG_TYPE;
    *value = parsed;
    return TIXML_SUCCESS;
}

int TiXmlElement::QueryBoolAttribute(const char* name, bool* value) const
{
    const char* text = Attribute(name);
    if (text == nullptr)
        return TIXML_NO_ATTRIBUTE;
    // Being a prefix test, this takes "10" as true through "1" and "none" as false through "no".
    // Leading white space is not skipped here, so " true" is a wrong type.
    for (const char* yes : {"true", "yes", "1"}) {
        if (StartsWithIgnoringCase(text, yes)) {
            *value = true;
            return TIXML_SUCCESS;
        }
    }
    for (const char* no : {"false", "no", "0"}) {
        if (StartsWithIgnoringCase(text, no)) {
            *value = false;
            return TIXML_SUCCESS;
        }
    }
    return TIXML_WRONG_TYPE;
}

void TiXmlElement::SetAttribute(const std::string& name, const std::string& value)
{
    // Searching before adding keeps the names unique; the cost is a lookup on each call.
    TiXmlAttribute* attribute = _attributes.Find(name);
    if (attribute == nullptr) {
        attribute = new TiXmlAttribute();
        attribute->SetName(name);
        _attributes.Add(attribute);
    }
    attribute->SetValue(value);
}

const char* TiXmlElement::GetText() const
{
    // Later children are not looked at: when a comment comes before the text, the result is null.
    // A CDATA section counts as text, since Identify makes a text node for it.
    const TiXmlNode* child = FirstChild();
    if (child == nullptr)
        return nullptr;
    const TiXmlText* text = child->ToText();
    return text != nullptr ? text->Value() : nullptr;
}

TiXmlNode* TiXmlElement::Clone() const
{
    TiXmlElement* copy = new TiXmlElement(_value);
    CopyTo(copy);
    // The names are unique already: appending skips SetAttribute's search, which made a copy of an
    // element with many attributes quadratic.
    for (const TiXmlAttribute* attribute = _attributes.First(); attribute != nullptr; attribute = attribute->Next())
        copy->_attributes.Add(new TiXmlAttribute(attribute->Name(), attribute->Value()));
    // A clone comes back without a parent, which is what lets LinkEndChild accept it. Each child
    // copies its own subtree in the same way.
    for (const TiXmlNode* child = FirstChild(); child != nullptr; child = child->NextSibling())
        copy->LinkEndChild(child->Clone());
    return copy;
}

void TiXmlElement::Write(std::string& out, int depth) const
{
    Indent(out, depth);
    out += '<';
    out += _value;
    for (const TiXmlAttribute* attribute = _attributes.First(); attribute != nullptr; attribute = attribute->Next()) {
        out += ' ';
        attribute->Print(out);
    }
    const TiXmlNode* first = FirstChild();
    if (first == nullptr) {
        out += " />";
        return;
    }
    // A lone text child stays on the same line as both tags, so no line break or indentation is
    // added to its content.
    if (first == LastChild() && first->ToText() != nullptr) {
        out += '>';
        first->Write(out, depth + 1);
        out += "</";
        out += _value;
        out += '>';
        return;
    }
    out += '>';
    for (const TiXmlNode* child = first; child != nullptr; child = child->NextSibling()) {
        // Text among other children follows directly, without a line break in front; other nodes
        // start on a new line.
        if (child->ToText() == nullptr)
            out += '\n';
        child->Write(out, depth + 1);
    }
    out += '\n';
    Indent(out, depth);
    out += "</";
    out += _value;
    out += '>';
}

const char* TiXmlElement::Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding)
{
    // The pointer in the parse data spares a walk up the parents for every element; the walk is
    // needed only when there is no such data.
    TiXmlDocument* document = data != nullptr && data->_document != nullptr ? data->_document : GetDocument();
    auto fail = [&](TiXmlErrorCode code, const char* where) -> const char* {
        if (document != nullptr)
            document->SetError(code, where, data, encoding);
        return nullptr;
    };

    // Counted on entry and taken back on every way out, so siblings do not add up and only nesting
    // does.
    DepthGuard depth(data);
    p = SkipWhiteSpace(p, encoding);
    if (p == nullptr)
        return fail(TIXML_ERROR_PARSING_ELEMENT, nullptr);
    if (data != nullptr) {
        data->Stamp(p, encoding);
        _location = data->Cursor();
    }
    if (*p != '<')
        return fail(TIXML_ERROR_PARSING_ELEMENT, p);
    // Each nested element adds a round of Parse and ReadContent to the call stack, so this must be
    // checked before any content is read.
    if (depth.TooDeep())
        return fail(TIXML_ERROR_READING_ELEMENT_VALUE, p);
    p = SkipWhiteSpace(p + 1, encoding);
    // Kept because ReadName returns null on failure, and the error still needs a position.
    const char* nameStart = p;
    p = ReadName(p, _value);
    if (p == nullptr)
        return fail(TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME, nameStart);

    // Duplicate names are found by walking the few attributes of an ordinary element; past that, a
    // table of the names keeps the parse linear however many there are.
    constexpr size_t kWalkedAttributes = 16;
    size_t count = 0;
    NameTable names;
    for (;;) {
        p = SkipWhiteSpace(p, encoding);
        if (p == nullptr)
            return fail(TIXML_ERROR_READING_ATTRIBUTES, nullptr);
        if (*p == '/') {
            if (p[1] != '>')
                return fail(TIXML_ERROR_PARSING_EMPTY, p + 1);
            return p + 2;
        }
        if (*p == '>') {
            p = ReadContent(p + 1, data, encoding);
            // ReadContent has recorded the error already.
            if (p == nullptr)
                return nullptr;
            // The end tag: "</", exactly this name, optional whitespace, ">".
            if (p[0] == '<' && p[1] == '/' && std::strncmp(p + 2, _value.c_str(), _value.size()) == 0) {
                // The comparison above covers only the length of this name. Requiring the bracket
                // next is what stops an end tag "ab" from closing an element "a".
                const char* close = SkipWhiteSpace(p + 2 + _value.size(), encoding);
                if (close != nullptr && *close == '>')
                    return close + 1;
            }
            return fail(TIXML_ERROR_READING_END_TAG, p);
        }
        TiXmlAttribute* attribute = new TiXmlAttribute();
        attribute->SetDocument(document);
        const char* start = p;
        p = attribute->Parse(p, data, encoding);
        bool duplicate = false;
        // Text that runs out after an attribute is a failure too, since the tag is still open;
        // such an attribute is not checked for duplicates.
        if (p != nullptr && *p != 0) {
            if (count < kWalkedAttributes) {
                duplicate = _attributes.Find(attribute->NameStr()) != nullptr;
            } else {
                // The first 16 attributes are checked with Find. At the 17th the table is still
                // empty, so the 16 stored names go in first, and from then on Insert both checks
                // and records.
                if (names.Empty())
                    for (const TiXmlAttribute* a = _attributes.First(); a != nullptr; a = a->Next())
                        names.Insert(a->NameStr());
                duplicate = !names.Insert(attribute->NameStr());
            }
        }
        if (p == nullptr || *p == 0 || duplicate) {
            // The attribute is not in the set yet, so it must be deleted here. Its name is not in
            // the table either, as Insert refuses a duplicate and a failed parse never gets that
            // far.
            delete attribute;
            return fail(TIXML_ERROR_PARSING_ELEMENT, start);
        }
        _attributes.Add(attribute);
        ++count;
    }
}

const char* TiXmlElement::ReadContent(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding)
{
    p = SkipWhiteSpace(p, encoding);
    while (p != nullptr) {
        if (*p != '<') {
            TiXmlText* text = new TiXmlText("");
            // Parented before parsing, so that the text can find its document although it is not
            // in the child list yet.
            text->_parent = this;
            p = text->Parse(p, data, encoding);
            // Blank text leaves no node behind, so it does not turn up among the children.
            if (text->Blank()) {
                delete text;
            } else {
                LinkEndChild(text);
            }
        } else if (p[1] == '/') {
            // Left at the end tag, which Parse then checks against the element's name.
            return p;
        } else {
            TiXmlNode* node = Identify(p, encoding);
            if (node == nullptr)
                break;
            p = node->Parse(p, data, encoding);
            // Linked whether or not its parse succeeded, so a partly read child is owned by the
            // tree and freed with it.
            LinkEndChild(node);
        }
        p = SkipWhiteSpace(p, encoding);
    }
    TiXmlDocument* document = data != nullptr && data->_document != nullptr ? data->_document : GetDocument();
    // Reached when a child failed or the content gave out before an end tag. A child's own error,
    // if recorded, stands; otherwise this one is stored without a position.
    if (document != nullptr)
        document->SetError(TIXML_ERROR_READING_ELEMENT_VALUE, nullptr, nullptr, encoding);
    return nullptr;
}
