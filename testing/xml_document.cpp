// A recursive-descent reader over the whole text; charts are small enough.
#include "testing/xml_document.h"

#include <cctype>
#include <functional>

namespace {

struct Reader {
    const std::string& text;
    std::size_t at = 0;
    std::string error;

    bool fail(const std::string& what)
    {
        if (error.empty())
            error = what + " at byte " + std::to_string(at);
        return false;
    }

    bool startsWith(const char* literal) const { return text.compare(at, std::char_traits<char>::length(literal), literal) == 0; }

    void skipBlanks()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\t' || text[at] == '\r'))
            ++at;
    }

    static bool isNameCharacter(char c)
    {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.' ||
               static_cast<unsigned char>(c) >= 0x80;
    }

    std::string name()
    {
        const std::size_t start = at;
        while (at < text.size() && isNameCharacter(text[at]))
            ++at;
        return text.substr(start, at - start);
    }

    // Text up to the next '<' (or the closing quote), with entities resolved.
    bool characters(char stop, std::string& out)
    {
        while (at < text.size() && text[at] != stop) {
            const char c = text[at];
            if (c == '<')
                return stop == '<' ? true : fail("'<' inside an attribute");
            if (c == '&') {
                const std::size_t end = text.find(';', at);
                if (end == std::string::npos)
                    return fail("unterminated entity");
                const std::string entity = text.substr(at + 1, end - at - 1);
                if (entity == "amp") out += '&';
                else if (entity == "lt") out += '<';
                else if (entity == "gt") out += '>';
                else if (entity == "quot") out += '"';
                else if (entity == "apos") out += '\'';
                else if (!entity.empty() && entity[0] == '#') out += '?';
                else return fail("unknown entity &" + entity + ";");
                at = end + 1;
                continue;
            }
            if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r')
                return fail("control character");
            out += c;
            ++at;
        }
        return true;
    }

    bool skipMisc()
    {
        for (;;) {
            skipBlanks();
            if (startsWith("<?")) {
                const std::size_t end = text.find("?>", at);
                if (end == std::string::npos)
                    return fail("unterminated declaration");
                at = end + 2;
            } else if (startsWith("<!--")) {
                const std::size_t end = text.find("-->", at);
                if (end == std::string::npos)
                    return fail("unterminated comment");
                at = end + 3;
            } else {
                return true;
            }
        }
    }

    std::unique_ptr<XmlElement> element()
    {
        if (!startsWith("<"))
            return fail("expected an element"), nullptr;
        ++at;
        auto node = std::make_unique<XmlElement>();
        node->name = name();
        if (node->name.empty())
            return fail("an element without a name"), nullptr;
        for (;;) {
            skipBlanks();
            if (startsWith("/>")) {
                at += 2;
                return node;
            }
            if (startsWith(">")) {
                ++at;
                break;
            }
            const std::string key = name();
            if (key.empty())
                return fail("expected an attribute in <" + node->name + ">"), nullptr;
            skipBlanks();
            if (!startsWith("="))
                return fail("attribute " + key + " without '='"), nullptr;
            ++at;
            skipBlanks();
            if (!startsWith("\""))
                return fail("attribute " + key + " not in double quotes"), nullptr;
            ++at;
            std::string value;
            if (!characters('"', value))
                return nullptr;
            if (at >= text.size())
                return fail("unterminated attribute " + key), nullptr;
            ++at;
            if (!node->attributes.emplace(key, value).second)
                return fail("attribute " + key + " twice"), nullptr;
        }
        for (;;) {
            if (!characters('<', node->text))
                return nullptr;
            if (at >= text.size())
                return fail("<" + node->name + "> is never closed"), nullptr;
            if (startsWith("<!--")) {
                const std::size_t end = text.find("-->", at);
                if (end == std::string::npos)
                    return fail("unterminated comment"), nullptr;
                at = end + 3;
                continue;
            }
            if (startsWith("</")) {
                at += 2;
                const std::string closing = name();
                skipBlanks();
                if (closing != node->name || !startsWith(">"))
                    return fail("</" + closing + "> closes <" + node->name + ">"), nullptr;
                ++at;
                return node;
            }
            auto child = element();
            if (!child)
                return nullptr;
            node->children.push_back(std::move(child));
        }
    }
};

}  // namespace

std::string XmlElement::attribute(const std::string& key) const
{
    const auto found = attributes.find(key);
    return found == attributes.end() ? "" : found->second;
}

XmlDocument parseXml(const std::string& text)
{
    Reader reader{text, 0, ""};
    XmlDocument document;
    if (reader.skipMisc())
        document.root = reader.element();
    if (document.root && reader.skipMisc() && reader.at != text.size())
        reader.fail("text after the root element");
    document.error = reader.error;
    if (!document.error.empty())
        document.root.reset();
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
