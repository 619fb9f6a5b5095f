// The tree is built from expat's element and character callbacks; the whole text is handed over
// at once, charts are small enough.
#include "testing/xml_document.h"

#include <expat.h>

#include <functional>

namespace {

struct TreeBuilder {
    std::unique_ptr<XmlElement> root;
    std::vector<XmlElement*> open;  // the elements not yet closed, innermost last
};

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto& builder = *static_cast<TreeBuilder*>(data);
    auto element = std::make_unique<XmlElement>();
    element->name = name;
    for (const XML_Char** pair = attributes; *pair != nullptr; pair += 2)
        element->attributes.emplace(pair[0], pair[1]);
    XmlElement* added = element.get();
    if (builder.open.empty())
        builder.root = std::move(element);
    else
        builder.open.back()->children.push_back(std::move(element));
    builder.open.push_back(added);
}

void XMLCALL endElement(void* data, const XML_Char*)
{
    static_cast<TreeBuilder*>(data)->open.pop_back();
}

void XMLCALL characters(void* data, const XML_Char* text, int length)
{
    auto& builder = *static_cast<TreeBuilder*>(data);
    if (!builder.open.empty())
        builder.open.back()->text.append(text, static_cast<std::size_t>(length));
}

}  // namespace

std::string XmlElement::attribute(const std::string& key) const
{
    const auto found = attributes.find(key);
    return found == attributes.end() ? "" : found->second;
}

XmlDocument parseXml(const std::string& text)
{
    XmlDocument document;
    TreeBuilder builder;
    // Told UTF-8 whatever the declaration says: the charts declare UTF-8, and a chart that declared
    // something else would be read by a browser in a way no test here checks.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, startElement, endElement);
    XML_SetCharacterDataHandler(parser, characters);
    if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_ERROR) {
        document.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                         std::to_string(XML_GetCurrentLineNumber(parser)) + ", column " +
                         std::to_string(XML_GetCurrentColumnNumber(parser)) + " (byte " +
                         std::to_string(XML_GetCurrentByteIndex(parser)) + ")";
    } else {
        document.root = std::move(builder.root);
    }
    XML_ParserFree(parser);
    return document;
}

std::vector<const XmlElement*> allElements(const XmlElement& root)
{
    std::vector<const XmlElement*> elements;
    std::function<void(const XmlElement&)> visit = [&](const XmlElement& element) {
        elements.push_back(&element);
        for (const auto& child : element.children)
            visit(*child);
    };
    visit(root);
    return elements;
}
