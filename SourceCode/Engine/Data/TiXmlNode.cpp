/*
 * Keeps the tree together: it links, finds, copies and frees nodes, and picks the node type for a
 * piece of text. A parent owns its children through a doubly linked list, and deleting a node
 * deletes everything below it. While parsing, Identify creates a node that knows its parent but is
 * not in the list yet; the caller lets it parse itself and then passes it to LinkEndChild. The
 * parent pointers also lead GetDocument up to the root, where errors are recorded.
 */
#include "TiXmlNode.h"

#include "QNAssert.h"
#include "TiXmlComment.h"
#include "TiXmlDeclaration.h"
#include "TiXmlDocument.h"
#include "TiXmlElement.h"
#include "TiXmlText.h"
#include "TiXmlUnknown.h"

#include <cstring>

TiXmlNode::~TiXmlNode()
{
    Clear();
}

void TiXmlNode::Clear()
{
    TiXmlNode* node = _firstChild;
    while (node != nullptr) {
        // The next pointer must be read before the delete. The child's destructor clears its own
        // children in turn, so the recursion goes as deep as the nesting.
        TiXmlNode* next = node->_next;
        delete node;
        node = next;
    }
    _firstChild = nullptr;
    _lastChild = nullptr;
}

void TiXmlNode::Print(FILE* stream, int depth) const
{
    // The whole output is built in memory first and handed to the stream in one write.
    std::string out;
    Write(out, depth);
    std::fwrite(out.data(), 1, out.size(), stream);
}

void TiXmlNode::CopyTo(TiXmlNode* target) const
{
    // Leaves out the parent, sibling and child links, so the target keeps its own place; children,
    // attributes and other fields are up to each Clone.
    target->_value = _value;
    target->_location = _location;
    target->_userData = _userData;
}

const TiXmlElement* TiXmlNode::FirstChildElement() const
{
    for (const TiXmlNode* node = _firstChild; node != nullptr; node = node->_next) {
        if (const TiXmlElement* element = node->ToElement())
            return element;
    }
    return nullptr;
}

const TiXmlElement* TiXmlNode::FirstChildElement(const char* tag) const
{
    QN_ASSERT(tag != nullptr);
    for (const TiXmlNode* node = _firstChild; node != nullptr; node = node->_next) {
        const TiXmlElement* element = node->ToElement();
        // An exact comparison, so case matters: "Item" does not match "item".
        if (element != nullptr && element->_value == tag)
            return element;
    }
    return nullptr;
}

TiXmlElement* TiXmlNode::FirstChildElement()
{
    // The cast to const selects the const overload; without it the function would call itself
    // forever. Removing const from the result is fine, as the caller holds a non-const node.
    return const_cast<TiXmlElement*>(static_cast<const TiXmlNode*>(this)->FirstChildElement());
}

TiXmlElement* TiXmlNode::FirstChildElement(const char* tag)
{
    return const_cast<TiXmlElement*>(static_cast<const TiXmlNode*>(this)->FirstChildElement(tag));
}

const TiXmlElement* TiXmlNode::NextSiblingElement() const
{
    // Starts after this node, so feeding each result back in visits every later sibling element
    // once.
    for (const TiXmlNode* node = _next; node != nullptr; node = node->_next) {
        if (const TiXmlElement* element = node->ToElement())
            return element;
    }
    return nullptr;
}

const TiXmlElement* TiXmlNode::NextSiblingElement(const char* tag) const
{
    QN_ASSERT(tag != nullptr);
    for (const TiXmlNode* node = _next; node != nullptr; node = node->_next) {
        const TiXmlElement* element = node->ToElement();
        if (element != nullptr && element->_value == tag)
            return element;
    }
    return nullptr;
}

TiXmlElement* TiXmlNode::NextSiblingElement()
{
    return const_cast<TiXmlElement*>(static_cast<const TiXmlNode*>(this)->NextSiblingElement());
}

TiXmlElement* TiXmlNode::NextSiblingElement(const char* tag)
{
    return const_cast<TiXmlElement*>(static_cast<const TiXmlNode*>(this)->NextSiblingElement(tag));
}

TiXmlNode* TiXmlNode::LinkEndChild(TiXmlNode* node)
{
    // Takes ownership of the node. A parent equal to this one is allowed because Identify sets it
    // in advance, but the node must not be in the list already, or its links would be overwritten.
    QN_ASSERT(node->_parent == nullptr || node->_parent == this);
    // A document is its own document, so it is refused before the ownership check.
    if (node->_type == TINYXML_DOCUMENT) {
        // The refused document is deleted, so the caller's pointer is dead afterwards and the null
        // result must be checked.
        delete node;
        if (TiXmlDocument* document = GetDocument())
            document->SetError(TIXML_ERROR_DOCUMENT_TOP_ONLY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return nullptr;
    }
    // A node parented here by the parser shares this node's document; only others need the walk.
    QN_ASSERT(node->_parent == this || node->GetDocument() == nullptr || node->GetDocument() == this->GetDocument());
    node->_parent = this;
    // The old last child has to be read here, before _lastChild moves on to the new node.
    node->_prev = _lastChild;
    node->_next = nullptr;
    if (_lastChild != nullptr)
        _lastChild->_next = node;
    else
        _firstChild = node;
    _lastChild = node;
    return node;
}

const TiXmlDocument* TiXmlNode::GetDocument() const
{
    // Starts with the node itself, so a document finds itself; a tree not yet attached to one
    // gives null.
    for (const TiXmlNode* node = this; node != nullptr; node = node->_parent) {
        if (const TiXmlDocument* document = node->ToDocument())
            return document;
    }
    return nullptr;
}

TiXmlDocument* TiXmlNode::GetDocument()
{
    return const_cast<TiXmlDocument*>(static_cast<const TiXmlNode*>(this)->GetDocument());
}

// Chooses by the opening characters alone and consumes nothing, so the new node's Parse starts
// from the same text. What fits no other type, such as a DOCTYPE, becomes an unknown node. The
// caller must link or delete the result; null means that the text does not start with an opening
// bracket.
TiXmlNode* TiXmlNode::Identify(const char* p, TiXmlEncoding encoding)
{
    p = SkipWhiteSpace(p, encoding);
    if (p == nullptr || *p != '<')
        return nullptr;
    TiXmlNode* node;
    if (p[1] == '?' && StartsWith(p, "<?xml", true))
        node = new TiXmlDeclaration();
    else if (p[1] != '!' && IsNameStart(static_cast<unsigned char>(p[1])))
        node = new TiXmlElement("");
    else if (StartsWith(p, "<!--", false))
        node = new TiXmlComment();
    else if (StartsWith(p, "<![CDATA[", false)) {
        TiXmlText* text = new TiXmlText("");
        text->SetCDATA(true);
        node = text;
    } else
        node = new TiXmlUnknown();
    // Parented at once so that a failing parse can report to the document.
    node->_parent = this;
    return node;
}
