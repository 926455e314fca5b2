#pragma once

#include "TiXmlBase.h"

#include <string>

class TiXmlComment;
class TiXmlDeclaration;
class TiXmlElement;
class TiXmlText;
class TiXmlUnknown;

// A node of the tree. A node owns its children (a doubly linked list) and deletes them with itself.
class TiXmlNode : public TiXmlBase
{
public:
    enum NodeType {
        TINYXML_DOCUMENT = 0,
        TINYXML_ELEMENT,
        TINYXML_COMMENT,
        TINYXML_UNKNOWN,
        TINYXML_TEXT,
        TINYXML_DECLARATION,
    };

    ~TiXmlNode() override;

    void Print(FILE* stream, int depth) const override;
    // Appends the printed form at the given depth to `out`.
    virtual void Write(std::string& out, int depth) const = 0;

    virtual const TiXmlDocument* ToDocument() const { return nullptr; }
    virtual const TiXmlElement* ToElement() const { return nullptr; }
    virtual const TiXmlComment* ToComment() const { return nullptr; }
    virtual const TiXmlUnknown* ToUnknown() const { return nullptr; }
    virtual const TiXmlText* ToText() const { return nullptr; }
    virtual const TiXmlDeclaration* ToDeclaration() const { return nullptr; }
    virtual TiXmlDocument* ToDocument() { return nullptr; }
    virtual TiXmlElement* ToElement() { return nullptr; }
    virtual TiXmlComment* ToComment() { return nullptr; }
    virtual TiXmlUnknown* ToUnknown() { return nullptr; }
    virtual TiXmlText* ToText() { return nullptr; }
    virtual TiXmlDeclaration* ToDeclaration() { return nullptr; }
    // A new, parentless deep copy that the caller owns.
    virtual TiXmlNode* Clone() const = 0;

    int Type() const { return _type; }
    const char* Value() const { return _value.c_str(); }
    const std::string& ValueStr() const { return _value; }
    void SetValue(const std::string& value) { _value = value; }

    TiXmlNode* Parent() const { return _parent; }
    TiXmlNode* FirstChild() const { return _firstChild; }
    TiXmlNode* LastChild() const { return _lastChild; }
    TiXmlNode* PreviousSibling() const { return _prev; }
    TiXmlNode* NextSibling() const { return _next; }

    // The first child element, or the first with exactly this tag; null when there is none.
    const TiXmlElement* FirstChildElement() const;
    const TiXmlElement* FirstChildElement(const char* tag) const;
    TiXmlElement* FirstChildElement();
    TiXmlElement* FirstChildElement(const char* tag);
    // The next sibling element, or the next with exactly this tag.
    const TiXmlElement* NextSiblingElement() const;
    const TiXmlElement* NextSiblingElement(const char* tag) const;
    TiXmlElement* NextSiblingElement();
    TiXmlElement* NextSiblingElement(const char* tag);

    // Takes over a parentless node as the last child and returns it. A document cannot be
    // linked: it is deleted, error 15 is recorded and the result is null.
    TiXmlNode* LinkEndChild(TiXmlNode* node);
    // Deletes every child.
    void Clear();

    // The document above this node (or this node), or null.
    const TiXmlDocument* GetDocument() const;
    TiXmlDocument* GetDocument();

protected:
    // Element content and documents parent their new children before parsing them.
    friend class TiXmlElement;
    friend class TiXmlDocument;

    explicit TiXmlNode(NodeType type) : _type(type) {}

    // Value, location and user data onto a fresh copy.
    void CopyTo(TiXmlNode* target) const;
    // A new node of the kind that begins at `p` (after whitespace), parented here; null when
    // no markup begins there.
    TiXmlNode* Identify(const char* p, TiXmlEncoding encoding);

    TiXmlNode* _parent = nullptr;
    NodeType _type;
    TiXmlNode* _firstChild = nullptr;
    TiXmlNode* _lastChild = nullptr;
    std::string _value;
    TiXmlNode* _prev = nullptr;
    TiXmlNode* _next = nullptr;
};
