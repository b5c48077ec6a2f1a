#include "HtmlReport.h"

#include "Transcript.h"

namespace vek_sandbox {

namespace {
// The neutral glyph of default icons is drawn in a grey that none of the 54
// reference colours uses, so a swatch is never mistaken for it.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:24px;color:#1d1d1f;background:#fff}"
    "h1{font-size:22px;margin:0 0 4px}h2{font-size:17px;margin:22px 0 8px}"
    ".sub{color:#555;margin:0 0 12px}"
    "table{border-collapse:collapse;margin-bottom:8px}"
    "th,td{text-align:left;padding:4px 14px 4px 6px;border-bottom:1px solid #e3e3e3;font-size:14px}"
    "th{font-weight:600;color:#444}"
    ".icon{display:inline-flex;align-items:center;gap:6px;font-family:monospace;font-size:13px}"
    ".swatch{display:inline-block;width:20px;height:20px;border:1px solid #1d1d1f;box-sizing:border-box}"
    ".glyph{display:inline-block;width:20px;height:20px;line-height:20px;text-align:center;border-radius:4px;"
    "background:#eeeae4;color:#6f6a62;font-size:12px}"
    ".none{color:#999}"
    ".lock-locked{color:#9b1c1c;font-weight:600}.lock-free{color:#22543d}"
    "pre{background:#f6f6f4;padding:12px;font-size:13px;line-height:1.35;overflow-x:auto}";

std::string LockClass(const std::string& lock) {
  if (lock.rfind("locked by ", 0) == 0) return "lock-locked";
  if (lock == "not locked") return "lock-free";
  return "none";
}
}  // namespace

std::string HtmlReport::Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string HtmlReport::IconCell(const std::string& icon) {
  if (icon.empty()) return "<span class=\"none\">none</span>";
  int r, g, b;
  std::string mark;
  if (Transcript::ColorOf(icon, r, g, b))
    mark = "<span class=\"swatch\" style=\"background:rgb(" + std::to_string(r) + "," + std::to_string(g) + "," +
           std::to_string(b) + ")\"></span>";
  else
    mark = "<span class=\"glyph\">&#9671;</span>";
  return "<span class=\"icon\">" + mark + Escape(icon) + "</span>";
}

void HtmlReport::Write(std::FILE* out, const std::string& scriptName, const std::vector<TreeSnapshot>& trees,
                       const std::string& transcript) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>vek-sandbox: " +
                     Escape(scriptName) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  page += "<h1>vek-sandbox</h1>\n<p class=\"sub\">Session " + Escape(scriptName) + ": " + std::to_string(trees.size()) +
          " drawn tree(s), then the transcript.</p>\n";
  for (const TreeSnapshot& t : trees) {
    page +=
        "<h2>" + Escape(t.window) + " <span class=\"sub\">(draw at line " + std::to_string(t.line) + ")</span></h2>\n";
    if (t.nodes.empty()) {
      page += "<p class=\"none\">no node</p>\n";
      continue;
    }
    page += "<table>\n<tr><th>node</th><th>icon</th><th>secondary icon</th><th>lock status</th></tr>\n";
    for (const NodeSnapshot& n : t.nodes)
      page += "<tr><td style=\"padding-left:" + std::to_string(6 + 22 * n.depth) + "px\">" + Escape(n.name) +
              "</td><td>" + IconCell(n.icon) + "</td><td>" + IconCell(n.secondary) + "</td><td class=\"" +
              LockClass(n.lock) + "\">" + Escape(n.lock) + "</td></tr>\n";
    page += "</table>\n";
  }
  page += "<h2>Transcript</h2>\n<pre>" + Escape(transcript) + "</pre>\n</body>\n</html>\n";
  std::fputs(page.c_str(), out);
}

}  // namespace vek_sandbox
