// The XML that benchlog's charts are made of, read for tests by expat, a strict and well-kept
// parser: anything not well-formed (a byte sequence that is not UTF-8, a character XML does not
// allow, an unclosed or mismatched tag, a stray '<' or '&') is an error, so a test can say a chart
// is well-formed XML and then look at the tree it holds.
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
    std::string error;  // "" when well-formed, else expat's message and where
};

XmlDocument parseXml(const std::string& text);

// Every element of the tree, depth first, the root included.
std::vector<const XmlElement*> allElements(const XmlElement& root);
