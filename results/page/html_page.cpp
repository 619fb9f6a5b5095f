// The page's frame, style sheet and script. The style and script are constants so that their
// SHA-256 can stand in the policy: a change to either needs its new hash below (printf %s TEXT |
// openssl dgst -sha256 -binary | base64), and the browser tests fail until it has one, since
// Chromium then refuses the script and the style. The colours are chosen for a contrast of at
// least 4.5:1 on their ground in both schemes.
#include "results/page/html_page.h"

#include "results/formats/table.h"

namespace {

// The raw literal hands backslashes such as those in \25B2 to the browser untouched. Its rules
// match class names that other code writes, for instance "answer bad" and "findings" in
// historyPage, so a class must be renamed on both sides. The rule for tr.bound counts cells from 1
// with th included: a column put in front of the fifth moves the italics to another figure.
const char styleText[] = R"CSS(
:root{color-scheme:light dark;--ground:#ffffff;--text:#1b1b1b;--muted:#4d4d4d;--rule:#c8c8c8;--panel:#eef2f8;
--accent:#1d4f9c;--bad:#a4161a;--good:#1b6b2f;--mark:#2f66c0;--band:#dbe5f5}
@media (prefers-color-scheme:dark){:root{--ground:#16181c;--text:#e9e9e9;--muted:#b9b9b9;--rule:#4a4a4a;
--panel:#222833;--accent:#9cc2ff;--bad:#ff9a94;--good:#8fdca0;--mark:#8ab4f8;--band:#2c3a52}}
html{background:var(--ground);color:var(--text)}
body{font:15px/1.45 system-ui,-apple-system,"Segoe UI",sans-serif;margin:0 auto;max-width:78rem;padding:1rem 1.5rem 3rem}
h1{font-size:1.55rem;margin:.4rem 0 .6rem}h2{font-size:1.2rem;margin:1.6rem 0 .4rem;border-bottom:1px solid var(--rule)}
h3{font-size:1.02rem;margin:1.1rem 0 .3rem}
.answer{font-size:1.12rem;background:var(--panel);border-left:.4rem solid var(--accent);padding:.6rem 1rem;margin:.6rem 0}
.answer.bad{border-left-color:var(--bad)}.answer.good{border-left-color:var(--good)}
.muted,.note{color:var(--muted)}.note{font-size:.92rem;margin:.3rem 0}
table{border-collapse:collapse;margin:.4rem 0 1.1rem;font-variant-numeric:tabular-nums}
caption{text-align:left;font-weight:600;padding:.2rem 0;caption-side:top}
th,td{padding:.12rem .55rem;border-bottom:1px solid var(--rule);text-align:left;vertical-align:middle}
thead th{border-bottom:2px solid var(--text);white-space:nowrap}
tbody th{font-weight:normal}
.num{text-align:right;white-space:nowrap}
.unit{color:var(--muted);font-weight:normal}
tr.outlier,tr.below_reference,tr.slower,tr.failed{color:var(--bad);font-weight:600}
tr.faster{color:var(--good)}
tr.bound td:nth-child(5){font-style:italic}
.scroll{overflow-x:auto;max-width:100%}
figure{margin:.6rem 0}
figure.chart{background:#ffffff;color:#1b1b1b;border:1px solid var(--rule);padding:.4rem;overflow-x:auto}
figure.chart figcaption{color:#4d4d4d;font-size:.9rem}
figcaption{font-size:.9rem;color:var(--muted)}
svg.plot{display:block;overflow:visible}
svg.plot text{fill:var(--text);font-size:11px}
svg.plot .axis,svg.plot .ci{stroke:var(--text);stroke-width:1.4;fill:none}
svg.plot .zero{stroke:var(--muted);stroke-dasharray:3 3}
svg.plot .band{fill:var(--band)}
svg.plot .bin{fill:var(--mark)}
svg.plot .point{fill:var(--text)}
svg.plot .bad{stroke:var(--bad);fill:var(--bad)}svg.plot .good{stroke:var(--good);fill:var(--good)}
svg.strip{vertical-align:middle}
.charts{display:flex;flex-wrap:wrap;gap:.5rem 1rem}
dl.facts{display:grid;grid-template-columns:max-content 1fr;gap:.1rem 1rem;margin:.4rem 0}
dl.facts dt{color:var(--muted)}dl.facts dd{margin:0;overflow-wrap:anywhere}
ul.findings li{margin:.25rem 0}
details{margin:.4rem 0}summary{cursor:pointer;color:var(--accent)}
a{color:var(--accent)}
.cell-off{color:var(--bad);font-weight:600}
input[type=search]{font:inherit;padding:.2rem .4rem;margin:.3rem 0;background:var(--ground);color:var(--text);border:1px solid var(--rule)}
th button{font:inherit;font-weight:600;color:inherit;background:none;border:0;padding:0;cursor:pointer;text-align:inherit}
th[aria-sort=ascending] button::after{content:" \25B2"}th[aria-sort=descending] button::after{content:" \25BC"}
@media print{:root{--ground:#fff;--text:#000;--muted:#333;--panel:#fff;--rule:#999}
body{max-width:none;padding:0;font-size:10.5pt}input,th button::after{display:none}
details>*{display:block}figure,table,tr{break-inside:avoid}h2{break-after:avoid}a{color:#000}}
)CSS";

// Only sorting and filtering: every figure and verdict is in the markup already.
const char scriptText[] = R"JS(
document.documentElement.classList.add("js");
for (const table of document.querySelectorAll("table.sortable")) {
  const heads = table.tHead.rows[0].cells;
  for (let c = 0; c < heads.length; c++) {
    const button = document.createElement("button");
    button.type = "button";
    button.title = "Sort by this column";
    while (heads[c].firstChild) button.appendChild(heads[c].firstChild);
    heads[c].appendChild(button);
    button.addEventListener("click", () => {
      const body = table.tBodies[0];
      const rows = Array.from(body.rows);
      const up = heads[c].getAttribute("aria-sort") !== "ascending";
      for (const head of heads) head.removeAttribute("aria-sort");
      heads[c].setAttribute("aria-sort", up ? "ascending" : "descending");
      const key = (row) => {
        const cell = row.cells[c];
        return cell && cell.dataset.value !== undefined ? Number(cell.dataset.value) : (cell ? cell.textContent : "");
      };
      rows.sort((a, b) => {
        const x = key(a), y = key(b);
        const order = typeof x === "number" && typeof y === "number" ? x - y : String(x).localeCompare(String(y));
        return up ? order : -order;
      });
      for (const row of rows) body.appendChild(row);
    });
  }
}
for (const table of document.querySelectorAll("table.filterable")) {
  const input = document.createElement("input");
  input.type = "search";
  input.placeholder = "Filter rows";
  input.setAttribute("aria-label", "Filter the rows of " + (table.caption ? table.caption.textContent : "the table"));
  table.parentNode.insertBefore(input, table);
  input.addEventListener("input", () => {
    const words = input.value.toLowerCase();
    for (const row of table.tBodies[0].rows)
      row.hidden = words !== "" && !row.textContent.toLowerCase().includes(words);
  });
}
)JS";

// The browser hashes the exact text between the tags, so the line break right after the literal's
// opening bracket and the one before its end count too, as does a single changed space. The quotes
// that the policy's syntax wants around the hash are added in pageContentPolicy.
constexpr char styleHash[] = "sha256-CtAzpoDWobWFOR+K+hG9ODcQE62u20wT8GVqRWpHEkY=";
constexpr char scriptHash[] = "sha256-4Lt8fz+Ewgq7E4Lv6vMNQhqRtNGTlu39OZjKnsMYmv0=";

}  // namespace

// The string is joined once, on the first call, and later calls return the same object. It holds
// single quotes but no double ones, which lets htmlPage put it in a double-quoted attribute as it
// is.
const std::string& pageContentPolicy()
{
    // No default source; no base, form or frame either, so no link or form in a text can lead
    // anywhere. The charts are inline SVG, so no image source is needed.
    static const std::string policy = std::string("default-src 'none'; style-src '") + styleHash +
                                      "'; script-src '" + scriptHash +
                                      "'; img-src 'none'; font-src 'none'; connect-src 'none'; base-uri 'none'; "
                                      "form-action 'none'; frame-src 'none'";
    return policy;
}

// Callers get a reference to one string that lives until the program ends. htmlPage writes it
// between the style tags, and its text has to be the one styleHash was made from.
const std::string& pageStyle()
{
    static const std::string style = styleText;
    return style;
}

// The script sorts by a cell's data-value as a number and otherwise by its text, where "10" comes
// before "9"; a number against a text is compared as text. The first click on a heading sorts
// upwards, the next one downwards. A sortable table needs a head row, since the script reads its
// first row without a test, and each column's position there must match the cells' position in the
// body rows.
const std::string& pageScript()
{
    static const std::string script = scriptText;
    return script;
}

// Only the title is escaped here; body goes in as markup, so its builder must have escaped every
// text in it. The policy also governs body: it names hashes only, so the browser ignores style
// attributes and inline event handlers there, and looks have to come from classes in the style
// sheet.
std::string htmlPage(const std::string& title, const std::string& body)
{
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // A policy in a meta element applies only to what follows it, so it must stay ahead of the
    // style and the script.
    page += "<meta http-equiv=\"Content-Security-Policy\" content=\"" + pageContentPolicy() + "\">\n";
    page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    page += "<meta name=\"color-scheme\" content=\"light dark\">\n";
    page += "<meta name=\"generator\" content=\"benchlog\">\n";
    page += "<title>" + htmlText(title) + "</title>\n";
    // Nothing may be put between the tags and the text, not even a line break, or the hash in the
    // policy no longer matches and the browser drops the style. The same holds for the script
    // below.
    page += "<style>" + pageStyle() + "</style>\n</head>\n<body>\n";
    page += body;
    // The script stands after the body because it looks for its tables as soon as it runs; in the
    // head it would find none.
    page += "<script>" + pageScript() + "</script>\n</body>\n</html>\n";
    return page;
}

// The SVG is inserted as markup, unescaped, while the caption is escaped in both places where it
// is used. An input without an svg element passes through unchanged into the figure.
std::string inlineChart(const std::string& svg, const std::string& caption)
{
    std::string markup = svg;
    // An XML declaration is allowed only at the very start of an XML document and has no meaning
    // inside HTML. It is cut up to and including its "?>"; if that end is missing, nothing is
    // erased.
    if (markup.rfind("<?xml", 0) == 0) {
        const std::size_t end = markup.find("?>");
        markup.erase(0, end == std::string::npos ? 0 : end + 2);
    }
    // The chart's own <title>, where its first element is one, names it for a screen reader, as
    // role img asks; else the caption does.
    const std::size_t open = markup.find("<svg");
    if (open != std::string::npos) {
        const std::size_t tagEnd = markup.find('>', open);
        // The search continues behind the opening tag's ">" and skips spaces and line breaks. An
        // unclosed tag gives npos, which then counts as having no title.
        const std::size_t next = tagEnd == std::string::npos ? tagEnd : markup.find_first_not_of(" \n", tagEnd + 1);
        // Only a plain "<title>" of exactly these 7 characters counts. A title with attributes, or
        // one behind another element, leaves the chart to be named by the caption.
        const bool titled = next != std::string::npos && markup.compare(next, 7, "<title>") == 0;
        // The offset 4 is the length of "<svg", so the attributes land directly after the
        // element's name and before those it already has. Both variants begin with a space for
        // that reason.
        markup.insert(open + 4, titled ? " role=\"img\"" : " role=\"img\" aria-label=\"" + htmlText(caption) + "\"");
    }
    return "<figure class=\"chart\">\n" + markup + "<figcaption>" + htmlText(caption) + "</figcaption>\n</figure>\n";
}

// The id must be unique in the page and free of spaces, because aria-labelledby reads its value as
// a list of ids separated by spaces. An id of "series-1" gives the heading "series-1-heading",
// which names the section for a screen reader. The heading is escaped here, but contents is markup
// and goes in as given.
std::string pageSection(const std::string& id, const std::string& heading, const std::string& contents)
{
    return "<section id=\"" + htmlText(id) + "\" aria-labelledby=\"" + htmlText(id) + "-heading\">\n<h2 id=\"" +
           htmlText(id) + "-heading\">" + htmlText(heading) + "</h2>\n" + contents + "</section>\n";
}

// An empty class name gives a bare p element instead of an empty class attribute. As the text is
// escaped, markup passed in would show as characters; callers that need elements inside build them
// themselves.
std::string paragraph(const std::string& text, const std::string& className)
{
    return (className.empty() ? std::string("<p>") : "<p class=\"" + htmlText(className) + "\">") + htmlText(text) +
           "</p>\n";
}
