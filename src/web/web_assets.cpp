/*
 * Supplies the browser side of the web edition as three raw string literals: the fixed style
 * rules, the script that pages built by Edition::Document load last, and the search script. The
 * edition writer puts them in the assets folder and appends its colour rules to the style sheet.
 * Class names, ids and data attributes used here are therefore a contract with the HTML that
 * writer generates, and a rename has to be made on both sides. The layout is a screen of 640 x 480
 * pixels with text rows of 16 pixels, and the scripts turn scroll positions into line numbers by
 * that same 16.
 */
#include "web/web_assets.h"

namespace zemrak {

// Everything inside .screen is absolute by default; spans, text lines and panel entries win back
// static or relative flow through more specific selectors, so check specificity before adding a
// rule. The hover rules of the sign use the sibling combinator and work only while .sign-area
// precedes .sign in the markup. A chart box uses a 0 s animation filled both ways, so it stays
// hidden until its inline delay has passed. The grow animation names only its start, width 0, and
// therefore ends at the width set inline. The font address is relative to the style sheet, so both
// belong in one folder.
const char kEditionCss[] = R"CSS(@font-face {
  font-family: "Zemrak 8x16";
  src: url("zemrak.ttf") format("truetype");
  font-display: block;
}
html, body { margin: 0; padding: 0; background: #000; }
body { color: #fff; font: 16px/16px "Zemrak 8x16", monospace; font-kerning: none;
  font-variant-ligatures: none; -webkit-font-smoothing: none; text-rendering: optimizeSpeed; }
a { color: inherit; text-decoration: none; }
a:focus { outline: none; }
.screen { position: relative; width: 640px; height: 480px; margin: 0 auto; overflow: hidden;
  background-repeat: no-repeat; background-position: 0 0; }
.screen * { position: absolute; margin: 0; padding: 0; }
.screen span, .screen .l span { position: static; }
.u { background-image: linear-gradient(currentColor, currentColor); background-repeat: no-repeat;
  background-position: 0 15px; background-size: 100% 1px; }
.t { white-space: pre; height: 16px; overflow: hidden; }
.bar { left: 0; top: 15px; width: 640px; height: 16px; overflow: hidden; font-size: 16px;
  font-weight: normal; }
.screen h1 { font: inherit; }
.bar .shadow { left: 2px; top: 1px; }
.bar .title { left: 0; top: 0; }
.indicator { left: 70px; top: 38px; width: 500px; height: 2px; }
.indicator i { top: 0; height: 2px; }
.page { left: 0; overflow-x: hidden; overflow-y: auto; scrollbar-width: none; }
.page::-webkit-scrollbar { display: none; }
.sheet { position: relative; left: 0; top: 0; overflow: hidden; }
.sheet .l { position: relative; display: block; white-space: pre; height: 16px; overflow: hidden; }
.sheet .link { white-space: pre; height: 16px; overflow: hidden; color: #fff; }
.sheet .link:focus, .sheet .link:focus span { background-color: #0000ff; }
.pic { overflow: hidden; display: block; }
.pic img { left: 0; }
.panel .rows { left: 1px; overflow-y: auto; overflow-x: hidden;
  scrollbar-width: none; }
.panel .rows::-webkit-scrollbar { display: none; }
.panel .e { position: relative; display: block; height: 16px; overflow: hidden; }
.panel .e > span { position: absolute; left: 7px; top: 1px; white-space: pre; }
.entry-strip { display: block; color: transparent; overflow: hidden; }
.highlight { visibility: hidden; pointer-events: none; }
.highlight.on { visibility: visible; }
.door, .sign img { pointer-events: none; }
.sign-area { display: block; }
.sign .still { visibility: hidden; }
.sign-area:hover ~ .sign .loop, .sign-area:focus ~ .sign .loop { visibility: hidden; }
.sign-area:hover ~ .sign .still, .sign-area:focus ~ .sign .still { visibility: visible; }
.door-area { display: block; }
.chart .box { width: 440px; height: 40px; animation: appear 0s both; }
.chart .box .t { left: 0; top: 0; width: 440px; }
.chart .box .n { left: 362px; top: 19px; width: 78px; }
.chart .box b { left: 0; top: 20px; height: 10px; animation: grow 0.6s steps(60) both; }
.chart .blink { top: 109px; width: 1px; height: 336px;
  animation: blink 0.88s step-end infinite; }
@keyframes appear { from { visibility: hidden; } to { visibility: visible; } }
@keyframes grow { from { width: 0; } }
nav { width: 640px; margin: 8px auto; line-height: 24px; color: #bdbdbd; }
nav a { color: #ffffff; margin-right: 16px; }
nav a:focus, nav a:hover { background: #0000ff; }
nav audio { vertical-align: middle; height: 24px; }
.search { width: 640px; margin: 0 auto; padding: 16px 0; }
.search input { font: inherit; width: 400px; background: #000; color: #fff; border: 1px solid #808080; padding: 2px 4px; }
.search ol { padding-left: 0; list-style: none; }
.search li { margin: 8px 0; }
.search li a { color: #ffff80; }
.search li a:focus, .search li a:hover { background: #0000ff; }
.search q { display: block; white-space: pre-wrap; color: #bdbdbd; quotes: none; }
.search mark { background: #294aad; color: #fff; }
)CSS";

const char kEditionScript[] = R"JS((function () {
  "use strict";
  var body = document.body;
  var back = body.getAttribute("data-back");
  var page = document.getElementById("page");
  var rows = 25;
  function goBack() { if (back) location.href = back; }
  function topLine() { return page ? Math.round(page.scrollTop / 16) : 0; }
  function setTopLine(n) { if (page) page.scrollTop = Math.max(n, 0) * 16; }
  var indicator = document.querySelector(".indicator");
  function showIndicator() {
    if (!indicator || !page) return;
    var count = +indicator.getAttribute("data-lines");
    if (count <= 0) return;
    var t = topLine();
    var a = Math.min(Math.floor(t * 500 / count), 500);
    var b = Math.max(Math.min(Math.floor((t + rows) * 500 / count), 500), a);
    var parts = indicator.children;
    parts[0].style.width = a + "px";
    parts[1].style.left = a + "px"; parts[1].style.width = (b - a) + "px";
    parts[2].style.left = b + "px"; parts[2].style.width = (500 - b) + "px";
  }
  if (page) {
    page.addEventListener("scroll", showIndicator);
    // The text moves by whole lines, as on the reader's screen.
    page.addEventListener("scrollend", function () {
      var t = topLine();
      if (page.scrollTop !== t * 16) setTopLine(t);
    });
    var items = page.querySelectorAll("a[data-y]");
    // Tab scrolls the link it selects into sight as the reader does; the pointer and the first
    // selection at the start select without scrolling (a focus the browser reports late, when
    // the window itself gets the focus, included).
    var tabbing = false;
    document.addEventListener("keydown", function (e) { tabbing = e.key === "Tab"; }, true);
    document.addEventListener("mousedown", function () { tabbing = false; }, true);
    Array.prototype.forEach.call(items, function (a) {
      a.addEventListener("mouseover", function () { a.focus({ preventScroll: true }); });
      a.addEventListener("focus", function () {
        if (!tabbing) return;
        tabbing = false;
        var t = Math.floor(+a.getAttribute("data-y") / 16) - Math.floor(rows / 4);
        setTopLine(t < 0 ? 1 : t);
      });
    });
    if (items.length && !location.hash) items[0].focus({ preventScroll: true });
    showIndicator();
  }
  var links = Array.prototype.slice.call(document.querySelectorAll(".panel a.e, a.entry-strip"));
  var highlights = document.querySelectorAll(".highlight");
  var current = 0;  // the link of the highlighted cover entry, which Enter opens
  function select(i) {
    current = i;
    var entry = +(links[i].getAttribute("data-entry") || i);
    Array.prototype.forEach.call(highlights, function (h, k) {
      h.classList.toggle("on", k === entry);
    });
  }
  // A contents list whose first entry opens nothing shows that entry selected at the start.
  var picked = document.querySelector(".panel .picked");
  links.forEach(function (a, i) {
    a.addEventListener("mouseover", function () { a.focus({ preventScroll: true }); select(i); });
    a.addEventListener("focus", function () {
      if (picked) picked.classList.remove("picked");
      select(i);
    });
  });
  if (links.length && body.classList.contains("section") && !picked) {
    links[0].focus({ preventScroll: true });
  }
  var door = document.querySelector(".door");
  var doorArea = document.querySelector(".door-area");
  var turn = 0;
  if (door && doorArea) {
    doorArea.addEventListener("mouseenter", function () {
      door.src = door.getAttribute("data-open") + "?" + (++turn);
    });
    doorArea.addEventListener("mouseleave", function () {
      door.src = door.getAttribute("data-close") + "?" + (++turn);
    });
  }
  document.addEventListener("keydown", function (e) {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    var k = e.key;
    if (k === "Escape") { goBack(); e.preventDefault(); return; }
    if (k === "F1" && body.getAttribute("data-info")) {
      location.href = body.getAttribute("data-info"); e.preventDefault(); return;
    }
    if (page) {
      var t = topLine();
      if (k === "ArrowDown") setTopLine(t + 1);
      else if (k === "ArrowUp") setTopLine(t - 1);
      else if (k === "PageDown") setTopLine(t + rows - 2);
      else if (k === "PageUp") setTopLine(t < rows ? 0 : t - rows + 2);
      else return;
      e.preventDefault();
      return;
    }
    var cover = body.classList.contains("cover");
    if (cover && k === "Enter" && links.length && links.indexOf(document.activeElement) < 0 &&
        document.activeElement === body) {
      links[Math.min(current, links.length - 1)].click();
      e.preventDefault();
      return;
    }
    if (links.length && (k === "ArrowDown" || k === "ArrowUp")) {
      var i = links.indexOf(document.activeElement);
      if (i < 0) i = cover ? current : -1;
      if (k === "ArrowDown") i = i + 1 < links.length ? i + 1 : (cover ? 0 : i);
      else if (i < 0) return;
      else i = i > 0 ? i - 1 : (cover ? links.length - 1 : 0);
      links[i].focus();
      e.preventDefault();
    }
  });
})();
)JS";

// A line matches when each word of the query occurs somewhere in it, in whatever order and also
// inside longer words; a query of blanks finds nothing. Both sides are folded to lower case by
// Russian rules first. An absent index counts as an empty one. Without the search form the script
// just defines ZemrakSearch and stops. The list shows at most 500 matches while the summary gives
// the full count, so 700 hits read as 700 above 500 entries. A result leads to the page plus #l
// and the line number, the id WriteArticle gives that line.
const char kSearchScript[] = R"JS((function () {
  "use strict";
  function fold(s) { return s.toLocaleLowerCase("ru"); }
  // Every line of every article that holds the words of the query, in the issue's order.
  window.ZemrakSearch = function (query) {
    var words = fold(query).split(/\s+/).filter(function (w) { return w.length > 0; });
    var found = [];
    if (!words.length) return found;
    (window.ZemrakIndex || []).forEach(function (article) {
      article.l.forEach(function (line) {
        var text = fold(line[1]);
        if (words.every(function (w) { return text.indexOf(w) >= 0; })) {
          found.push({ page: article.p, title: article.t, line: line[0], text: line[1] });
        }
      });
    });
    return found;
  };
  var form = document.getElementById("search");
  if (!form) return;
  var input = form.querySelector("input");
  var list = document.getElementById("found");
  var summary = document.getElementById("summary");
  function show() {
    var query = input.value.trim();
    var found = window.ZemrakSearch(query);
    list.textContent = "";
    found.slice(0, 500).forEach(function (f) {
      var li = document.createElement("li");
      var a = document.createElement("a");
      a.href = f.page + "#l" + f.line;
      a.textContent = f.title;
      var q = document.createElement("q");
      q.textContent = f.text.trim();
      li.appendChild(a);
      li.appendChild(q);
      list.appendChild(li);
    });
    summary.textContent = query ? (found.length ? "Найдено строк: " + found.length : "Ничего не найдено") : "";
  }
  var asked = new URLSearchParams(location.search).get("q");
  if (asked) input.value = asked;
  input.addEventListener("input", show);
  form.addEventListener("submit", function (e) { e.preventDefault(); show(); });
  show();
})();
)JS";

}  // namespace zemrak
