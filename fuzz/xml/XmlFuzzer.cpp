// Parses arbitrary bytes as an XML document, walks and queries the tree, prints it and parses
// the printed text again.
#include "TiXml.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Recursion stops at depth 300 to bound the stack on deeply nested input; nodes below that are
// parsed but not visited. Siblings are followed by the loop and cost no stack.
void Walk(const TiXmlNode* node, int depth)
{
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (const TiXmlElement* element = child->ToElement()) {
            for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
                int number = 0;
                double real = 0.0;
                bool flag = false;
                // Looks the attribute up again by name instead of using the one at hand, so the
                // search runs too. Results are ignored, as the text need not be a number or a
                // flag.
                element->QueryIntAttribute(a->Name(), &number);
                element->QueryDoubleAttribute(a->Name(), &real);
                element->QueryBoolAttribute(a->Name(), &flag);
            }
            element->GetText();
        }
        if (depth < 300)
            Walk(child, depth + 1);
    }
}

bool Load(TiXmlDocument& document, const uint8_t* data, size_t size)
{
    char* buffer = new char[size + 1];
    std::memcpy(buffer, data, size);
    // Empty input never reaches the parser, so the buffer is freed here. Otherwise it is handed to
    // the document and must not be deleted by this function.
    if (size == 0) {
        delete[] buffer;
        return false;
    }
    return document.LoadFromData(buffer, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TiXmlDocument document;
    // The result is not looked at: the walk also covers whatever tree a failed parse leaves.
    Load(document, data, size);
    Walk(&document, 0);
    if (const TiXmlElement* root = document.RootElement()) {
        // Printing a clone instead of the original takes copying through the same input. Only the
        // root element is printed, so nodes beside it are not parsed again.
        std::unique_ptr<TiXmlNode> copy(root->Clone());
        std::string printed;
        copy->Write(printed, 0);
        TiXmlDocument again;
        Load(again, reinterpret_cast<const uint8_t*>(printed.data()), printed.size());
        Walk(&again, 0);
    }
    return 0;
}
