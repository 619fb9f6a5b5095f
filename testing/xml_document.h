// A strict reader of the XML that benchlog's charts are made of, for tests: elements,
// attributes, text and the five predefined entities, a declaration and comments. Anything not
// well-formed (an unclosed or mismatched tag, an unquoted attribute, a stray '<' or '&') is an
// error, so a test can say a chart is well-formed XML and look at what it holds.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<std::unique_ptr<XmlElement>> children;
    std::string text;  // the element's own text, entities resolved

    // The attribute, or "" when absent.
    std::string attribute(const std::string& key) const;
};

struct XmlDocument {
    std::unique_ptr<XmlElement> root;
    std::string error;  // "" when well-formed, else what is wrong and where
};

XmlDocument parseXml(const std::string& text);

// Every element of the tree, depth first, the root included.
std::vector<const XmlElement*> allElements(const XmlElement& root);
