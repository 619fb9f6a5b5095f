// The frame every page of benchlog shares: one self-contained HTML file that loads nothing from
// anywhere. Its Content-Security-Policy allows no source at all but the page's own style sheet
// and sorting script, named by their hashes, so neither a text that escaped its escaping nor a
// viewer that follows links can make the page fetch anything. The page reads in full without
// script, follows the reader's light or dark scheme, and prints without its controls.
#pragma once

#include <string>

// The policy in the page's <meta>: default-src 'none', the style and script by their SHA-256.
const std::string& pageContentPolicy();
// The page's style sheet and its script, as the page holds them (their hashes are in the policy).
const std::string& pageStyle();
const std::string& pageScript();

// The whole document: title (escaped here) in <head>, body as the caller's markup.
std::string htmlPage(const std::string& title, const std::string& body);

// An SVG document of chart/ made part of the page: without its XML declaration, as an image whose
// name is its own <title>, on a white ground in either scheme since its colours are drawn for it,
// with a caption that says where its text equivalent is.
std::string inlineChart(const std::string& svg, const std::string& caption);

// A section with its heading, id and contents.
std::string pageSection(const std::string& id, const std::string& heading, const std::string& contents);

// A paragraph of text, escaped here.
std::string paragraph(const std::string& text, const std::string& className = "");
