/*
 * Builds the whole contact sheet as one string. make_page sorts the entries into drawn and failed
 * ones, writes a card for each drawn entry and a table row for each failed one or unreadable
 * source, and puts the style and the script inline. Text from files passes through html_text on
 * its way into the page. Each card and row also carries its searchable text in a data-text
 * attribute, which is what links the markup to the filter script.
 */
#include "page.h"

#include <algorithm>
#include <cstdio>

namespace {

// The length of the UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t utf8_length(const std::string& text, std::size_t i) {
    // char may be signed, so without the cast bytes from 0x80 up could compare as negative
    // numbers.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    // The leading bits of the first byte give the length: 0xC3 starts two bytes, 0xE2 three. A
    // continuation byte (0x80 to 0xBF) cannot start a sequence and gives 0.
    std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Overlong forms and surrogates are not text either.
    if (n == 2 && c < 0xC2) return 0;
    // Three bytes starting E0 80 would encode a value below U+0800, which has a shorter form.
    if (n == 3 && c == 0xE0 && byte(i + 1) < 0xA0) return 0;
    // ED A0 80 would be U+D800, the first surrogate; ED 9F BF, just below it, is still text.
    if (n == 3 && c == 0xED && byte(i + 1) >= 0xA0) return 0;
    // Four bytes also have an upper end: F4 8F BF BF is U+10FFFF, the last code point, and F4 90
    // would go past it.
    if (n == 4 && (c > 0xF4 || (c == 0xF0 && byte(i + 1) < 0x90) || (c == 0xF4 && byte(i + 1) >= 0x90))) return 0;
    return n;
}

// The variables --thumb and --cell used here are not defined in this text; make_page appends them
// in a :root rule right after it.
const char* page_style = R"(
body { font: 14px/1.35 system-ui, sans-serif; margin: 0; background: #f4f4f2; color: #222; }
header { position: sticky; top: 0; background: #2b2d31; color: #eee; padding: 10px 16px; display: flex;
         gap: 16px; align-items: center; flex-wrap: wrap; z-index: 1; }
header h1 { font-size: 18px; margin: 0; font-weight: 600; }
#filter { font: inherit; padding: 5px 8px; width: 22em; border-radius: 4px; border: 1px solid #666; }
#shown { color: #bbb; }
main { padding: 16px; }
.grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(var(--cell), 1fr)); gap: 12px; }
figure { margin: 0; background: #fff; border-radius: 6px; padding: 8px; box-shadow: 0 1px 3px #0002;
         overflow-wrap: anywhere; }
figure img { display: block; margin: 0 auto 6px; width: var(--thumb); height: var(--thumb); object-fit: contain;
             background: repeating-conic-gradient(#e8e8e8 0 25%, #fff 0 50%) 0 0 / 16px 16px; }
figcaption .name { font-weight: 600; }
figcaption .folder, figcaption .facts { color: #666; font-size: 12px; }
figcaption .surfaces { color: #476; font-size: 12px; }
.hidden { display: none; }
#failures table { border-collapse: collapse; background: #fff; }
#failures td, #failures th { border-bottom: 1px solid #ddd; padding: 4px 10px; text-align: left; vertical-align: top; }
#failures td.path { overflow-wrap: anywhere; }
)";

// The filter: every card and failure row whose text holds all the words
// typed (in any case) stays, the others are hidden.
const char* page_script = R"(
(function () {
  var box = document.getElementById('filter');
  var shown = document.getElementById('shown');
  var items = Array.prototype.slice.call(document.querySelectorAll('[data-text]'));
  var cards = items.filter(function (e) { return e.tagName === 'FIGURE'; });
  function apply() {
    var words = box.value.toLowerCase().split(/\s+/).filter(function (w) { return w; });
    var count = 0;
    items.forEach(function (e) {
      var text = e.getAttribute('data-text');
      var keep = words.every(function (w) { return text.indexOf(w) >= 0; });
      e.classList.toggle('hidden', !keep);
      if (keep && e.tagName === 'FIGURE') count++;
    });
    shown.textContent = count + ' of ' + cards.length + ' objects';
  }
  box.addEventListener('input', apply);
  document.querySelectorAll('img[data-spin]').forEach(function (img) {
    var still = img.getAttribute('src');
    img.addEventListener('mouseenter', function () { img.src = img.getAttribute('data-spin'); });
    img.addEventListener('mouseleave', function () { img.src = still; });
  });
  apply();
})();
)";

// Changes ASCII letters only, whatever the locale, so the bytes of longer UTF-8 sequences stay as
// they are.
std::string lower(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Only exactly 1 takes the singular: 0 gives "0 points" and 1 gives "1 point".
std::string count_text(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Works in element text and in quoted attributes alike, as both kinds of quote are replaced. It
// must be applied once to each piece of text: a second pass would escape the ampersands that the
// first one wrote.
std::string html_text(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t n = utf8_length(text, i);
        // Tabs and line feeds are below 0x20 and are replaced as well. After a bad byte the scan
        // moves on by one byte only, so a valid character right behind a broken sequence is kept.
        if (n == 0 || (n == 1 && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F))) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.append(text, i, n);
        }
        i += n;
    }
    return out;
}

// The units are powers of 1000, not 1024: 999 gives "999 B" and 27100 gives "27.1 KB".
std::string human_size(int64_t bytes) {
    char text[32];
    if (bytes < 1000) std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
    else if (bytes < 1000 * 1000) std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1e3);
    else if (bytes < 1000LL * 1000 * 1000) std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
    return text;
}

std::string make_page(const GalleryState& state, const PageSettings& settings,
                      const std::vector<std::string>& problems) {
    std::vector<const Entry*> drawn, failed;
    // The lists hold pointers into state.entries, so no entry may be copied or moved while the
    // page is being built. Both keep the order of the map.
    for (const auto& [path, entry] : state.entries) (entry.drawn ? drawn : failed).push_back(&entry);
    const std::string thumb = std::to_string(settings.size) + "px";
    // The extra 16 pixels are the figure's padding of 8 on each side. Size 128 gives cells of at
    // least 144 pixels; size 16 still gives 136, which leaves room for the caption.
    const std::string cell = std::to_string(std::max(settings.size, 120) + 16) + "px";
    std::string out;
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"generator\" content=\"ombix-gallery\">\n"
           "<title>Objects: " + std::to_string(drawn.size()) + "</title>\n<style>" + page_style +
           ":root { --thumb: " + thumb + "; --cell: " + cell + "; }\n</style>\n</head>\n<body>\n<header>\n"
           "<h1>" + count_text(static_cast<int64_t>(drawn.size()), "object", "objects") + "</h1>\n"
           "<input id=\"filter\" type=\"search\" placeholder=\"Filter: name, folder, surface, format\" "
           "autofocus>\n<span id=\"shown\"></span>\n";
    // The count covers failed entries only. Unreadable sources are listed in the same section but
    // are not counted here.
    if (!failed.empty())
        out += "<a href=\"#failures\" style=\"color:#f99\">" +
               count_text(static_cast<int64_t>(failed.size()), "file", "files") + " could not be drawn</a>\n";
    out += "</header>\n<main>\n<div class=\"grid\" id=\"objects\">\n";
    for (const Entry* e : drawn) {
        std::string surfaces;
        for (std::size_t i = 0; i < e->surfaces.size(); ++i) {
            if (i > 0) surfaces += ", ";
            surfaces += e->surfaces[i];
        }
        // This string is already HTML because of the middle dots, so its parts are escaped one by
        // one and it is inserted below as it stands.
        const std::string facts = count_text(e->points, "point", "points") + ", " +
                                  count_text(e->polygons, "polygon", "polygons") + " &middot; " +
                                  html_text(human_size(e->size)) + " &middot; " + html_text(e->format);
        // The script lowers the words typed but not this attribute, so the text must be in lower
        // case before it is written.
        const std::string text = lower(e->name + " " + e->folder + " " + surfaces + " " + e->format);
        // The stored thumbnail name has no extension: the still picture adds .png and the
        // animation .gif to the same base.
        const std::string src = settings.thumbs + "/" + e->thumbnail;
        out += "<figure data-text=\"" + html_text(text) + "\"><img src=\"" + html_text(src) + ".png\"";
        // The script attaches its hover handlers only to images with this attribute, so a card
        // without an animation keeps its still picture.
        if (e->spin) out += " data-spin=\"" + html_text(src) + ".gif\"";
        out += " alt=\"" + html_text(e->name) + "\" width=\"" + std::to_string(settings.size) + "\" height=\"" +
               std::to_string(settings.size) + "\">\n<figcaption><div class=\"name\">" + html_text(e->name) +
               "</div><div class=\"folder\">" + html_text(e->folder) + "</div><div class=\"facts\">" + facts +
               "</div>";
        if (!surfaces.empty())
            out += "<div class=\"surfaces\">" +
                   count_text(static_cast<int64_t>(e->surfaces.size()), "surface", "surfaces") + ": " +
                   html_text(surfaces) + "</div>";
        out += "</figcaption></figure>\n";
    }
    out += "</div>\n";
    // Problems alone are enough to open the section, even when every entry was drawn.
    if (!failed.empty() || !problems.empty()) {
        out += "<section id=\"failures\">\n<h2>Not drawn</h2>\n<table>\n<tr><th>file</th><th>size</th><th>why</th></tr>\n";
        // These rows have data-text too, so the filter hides and shows them, but the script counts
        // only FIGURE elements as objects.
        for (const Entry* e : failed)
            out += "<tr data-text=\"" + html_text(lower(e->path + " " + e->reason)) + "\"><td class=\"path\">" +
                   html_text(e->path) + "</td><td>" + html_text(human_size(e->size)) + "</td><td>" +
                   html_text(e->reason) + "</td></tr>\n";
        for (const std::string& problem : problems)
            out += "<tr data-text=\"" + html_text(lower(problem)) + "\"><td class=\"path\" colspan=\"3\">" +
                   html_text(problem) + "</td></tr>\n";
        out += "</table>\n</section>\n";
    }
    // The script comes after all cards and rows because it collects them as soon as it runs;
    // placed in the head it would find none.
    out += "</main>\n<script>" + std::string(page_script) + "</script>\n</body>\n</html>\n";
    return out;
}
