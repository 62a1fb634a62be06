// The guide as a web page: the viewer's screens on an 80 x 25 grid of cells drawn as text, its keys, and
// the reader's mouse, wheel and finger. The documents come as the executable text file holds them
// (compressed, with their code tables) and are expanded here when opened. Text from the guide reaches
// the page only as text nodes, never as markup.
"use strict";
// The script stands in the page's head, before the documents it carries, and begins once the page has
// been read: a page cut short on its way still runs it, and finds its damage.
document.addEventListener("DOMContentLoaded", function () {
  const COLS = 80;
  const ROWS = 25;
  const MAX_LINES = 790;
  const SLOT_CHARS = 81;
  const LINE_END = 234;

  // Key codes as the viewer sees them: characters as themselves, extended keys as scan code + 128,
  // the mouse as 128-133.
  const K = {
    enter: 13, esc: 27, backspace: 8, f1: 187, home: 199, up: 200, pgUp: 201, end: 207, down: 208,
    pgDn: 209, altP: 153, altD: 160, mouseUp: 128, mouseDown: 129, rightButton: 132, leftButton: 133,
  };
  const isMouseMove = (key) => key >= 128 && key <= 131;
  // A typed character above 127 would collide with the extended keys: it comes as HIGH_CHAR + byte.
  const HIGH_CHAR = 0x1000;
  const isCharKey = (key) => (key >= 32 && key <= 126) || (key >= HIGH_CHAR + 128 && key <= HIGH_CHAR + 255);
  const charOf = (key) => String.fromCharCode(key >= HIGH_CHAR ? key - HIGH_CHAR : key);
  const attrOf = (fg, bg) => (fg & 15) | ((bg & 7) << 4);
  const A = {
    warningBox: attrOf(15, 4), warningText: attrOf(14, 4), normal: attrOf(7, 0), error: attrOf(14, 4),
    match: attrOf(14, 4), button: attrOf(0, 7), menuBox: attrOf(15, 0), listBox: attrOf(14, 1),
    listItem: attrOf(7, 1), listHot: attrOf(15, 1), listCurrent: attrOf(15, 4),
  };
  const MSG = {
    damagedFile: "This file is damaged and cannot be shown.",
    damagedHyperText: "The HyperText of this file is damaged and cannot be shown.",
    notDefined: "That word is not defined.",
    startsProgram: "This explanation starts a program in the terminal version of this guide.",
    ended: "The guide has ended. Press a key to open it again.",
  };

  // Settings that do not read back are damage too: the warning then names no file, and the glyphs of
  // the code page it needs are these.
  let config = null;
  try {
    config = JSON.parse(document.getElementById("scv-config").textContent);
  } catch (err) {
    config = null;
  }
  const FALLBACK_GLYPHS = { 186: "\u2551", 187: "\u2557", 188: "\u255d", 200: "\u255a", 201: "\u2554", 205: "\u2550" };
  const GLYPHS = config && typeof config.glyphs === "string" && config.glyphs.length === 256
    ? Array.from(config.glyphs)
    : Array.from({ length: 256 }, (_, b) => FALLBACK_GLYPHS[b] || (b >= 32 && b < 127 ? String.fromCharCode(b) : " "));
  const TO_BYTE = new Map();
  GLYPHS.forEach((g, b) => { if (!TO_BYTE.has(g)) TO_BYTE.set(g, b); });

  // ---- the carried bytes and their check value ----

  function decodeBase64(text) {
    const raw = atob(text.replace(/\s+/g, ""));
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  const CRC_TABLE = (() => {
    const t = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      t[n] = c >>> 0;
    }
    return t;
  })();
  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; ++i) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  const u16 = (b, at) => b[at] | (b[at + 1] << 8);
  const u32 = (b, at) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;
  const s16 = (b, at) => (u16(b, at) << 16) >> 16;
  const s32 = (b, at) => u32(b, at) | 0;
  function pascal(b, at, width) {
    const n = Math.min(b[at], width - 1);
    let s = "";
    for (let i = 0; i < n; ++i) s += String.fromCharCode(b[at + 1 + i]);
    return s;
  }

  // ---- the codec: the 15 characters of a code table cost a nibble, every other one 15, high, low ----

  function expandLines(bytes, start, length, table, maxLines) {
    const lines = [];
    let line = [];
    let escape = false;
    let held = -1;
    const emit = (c) => {
      if (c === LINE_END) {
        // Lines past the last slot are dropped, as the viewer drops them.
        if (lines.length < maxLines) lines.push(String.fromCharCode.apply(null, line.slice(0, SLOT_CHARS)));
        line = [];
      } else if (line.length < 256) {
        line.push(c);
      }
    };
    const nibble = (v) => {
      if (escape) {
        if (held < 0) {
          held = v;
        } else {
          emit(held * 16 + v);
          held = -1;
          escape = false;
        }
      } else if (v === 15) {
        escape = true;
      } else {
        emit(table[v]);
      }
    };
    for (let i = start; i < start + length; ++i) {
      nibble(bytes[i] >> 4);
      nibble(bytes[i] & 15);
    }
    return lines;
  }

  // ---- the layout behind the viewer image, every offset held to the carried bytes ----

  function readLayout(bytes, base, hypertext) {
    // base: where the carried part began in the executable text file; offsets count from its start.
    const at = (offset) => offset - base;
    const fits = (offset, length) => at(offset) >= 0 && at(offset) + length <= bytes.length;
    const docEntry = (pos) => ({
      pick: pascal(bytes, pos, 41), table: Array.from(bytes.subarray(pos + 41, pos + 56)),
      offset: u32(bytes, pos + 56), length: u16(bytes, pos + 60), print: bytes[pos + 62] === 1,
      text: bytes[pos + 63] & 15, background: bytes[pos + 64] & 7, barText: bytes[pos + 65] & 15,
      barBackground: bytes[pos + 66] & 7,
    });
    if (bytes.length < 1) return null;
    const count = bytes[0];
    if (count < 1 || count > 250) return null;
    let pos = 1;
    const out = { count, hyperOffset: 0, docs: [], menu: null };
    if (hypertext) {
      if (bytes.length < 5) return null;
      out.hyperOffset = u32(bytes, 1);
      pos = 5;
    }
    if (count === 1) {
      if (pos + 67 > bytes.length) return null;
      out.docs.push(docEntry(pos));
    } else {
      if (pos + 4 + 66 > bytes.length) return null;
      const table = u32(bytes, pos);
      const m = pos + 4;
      out.menu = {
        title: pascal(bytes, m, 61), titleColor: bytes[m + 61] & 15, titleBackground: bytes[m + 62] & 7,
        fillColor: bytes[m + 63] & 15, fillBackground: bytes[m + 64] & 7, fillChar: bytes[m + 65],
      };
      if (!fits(table, count * 67)) return null;
      for (let i = 0; i < count; ++i) out.docs.push(docEntry(at(table) + i * 67));
    }
    for (const d of out.docs) if (d.length > 50000 || !fits(d.offset, d.length)) d.damaged = true;
    if (hypertext && !fits(out.hyperOffset, 0)) out.hyperOffset = -1;
    out.at = at;
    return out;
  }

  // ---- the screen: 2000 cells of a character byte and a colour byte ----

  const screen = { ch: new Uint8Array(COLS * ROWS), at: new Uint8Array(COLS * ROWS), textAttr: A.normal,
                   cursor: null };
  const inside = (col, row) => col >= 1 && col <= COLS && row >= 1 && row <= ROWS;
  const idx = (col, row) => (row - 1) * COLS + (col - 1);
  function put(col, row, c, a) {
    if (!inside(col, row)) return;
    screen.ch[idx(col, row)] = c;
    screen.at[idx(col, row)] = a;
  }
  function writeAt(col, row, text, a) {
    for (let i = 0; i < text.length && col + i <= COLS; ++i) put(col + i, row, text.charCodeAt(i), a);
  }
  function fillRect(r, c, a) {
    for (let row = r.top; row <= r.bottom; ++row) for (let col = r.left; col <= r.right; ++col) put(col, row, c, a);
  }
  function clearScreen() {
    screen.ch.fill(32);
    screen.at.fill(screen.textAttr);
  }
  function drawFrame(r, double, a) {
    const h = double ? 205 : 196, v = double ? 186 : 179;
    for (let col = r.left + 1; col < r.right; ++col) { put(col, r.top, h, a); put(col, r.bottom, h, a); }
    for (let row = r.top + 1; row < r.bottom; ++row) { put(r.left, row, v, a); put(r.right, row, v, a); }
    put(r.left, r.top, double ? 201 : 218, a);
    put(r.right, r.top, double ? 187 : 191, a);
    put(r.left, r.bottom, double ? 200 : 192, a);
    put(r.right, r.bottom, double ? 188 : 217, a);
  }
  const padTo = (s, n) => (s.length >= n ? s.slice(0, n) : s + " ".repeat(n - s.length));
  function centerIn(s, width) {
    if (s.length >= width) return s.slice(0, width);
    const pad = width - s.length;
    return " ".repeat(pad >> 1) + s + " ".repeat(pad - (pad >> 1));
  }
  function writeCentered(left, right, row, s, a) {
    const width = right - left + 1;
    writeAt(s.length >= width ? left : left + ((width - s.length) >> 1), row, s, a);
  }
  const saveScreen = () => ({ ch: screen.ch.slice(), at: screen.at.slice(), cursor: screen.cursor });
  function restoreScreen(saved) {
    screen.ch.set(saved.ch);
    screen.at.set(saved.at);
    screen.cursor = saved.cursor;
  }
  // A window keeps what it covers and gives it back when removed.
  function openWindow(r, double, a) {
    const saved = saveScreen();
    fillRect(r, 32, a);
    if (double !== null) drawFrame(r, double, a);
    return {
      remove() {
        for (let row = r.top; row <= r.bottom; ++row)
          for (let col = r.left; col <= r.right; ++col)
            if (inside(col, row)) {
              screen.ch[idx(col, row)] = saved.ch[idx(col, row)];
              screen.at[idx(col, row)] = saved.at[idx(col, row)];
            }
      },
    };
  }

  // ---- presenting the cells as rows of text ----

  const root = document.getElementById("scv-screen");
  const live = document.getElementById("scv-live");
  const rowNodes = [];
  const shownRows = [];
  for (let r = 0; r < ROWS; ++r) {
    const div = document.createElement("div");
    div.className = "row";
    root.appendChild(div);
    rowNodes.push(div);
    shownRows.push("");
  }
  const glyph = (c) => (c === 0 ? " " : GLYPHS[c]);
  function rowKey(row) {
    let key = "";
    const cur = screen.cursor && screen.cursor.row === row ? screen.cursor.col : 0;
    for (let col = 1; col <= COLS; ++col) key += String.fromCharCode(screen.ch[idx(col, row)], screen.at[idx(col, row)]);
    return key + cur;
  }
  let presented = false;
  function present() {
    if (!presented) {
      presented = true;
      // When the first screen was ready: what the benchmark weighs beside the browser's first paint.
      performance.mark("scv-first-screen");
    }
    for (let row = 1; row <= ROWS; ++row) {
      const key = rowKey(row);
      if (key === shownRows[row - 1]) continue;
      shownRows[row - 1] = key;
      const node = rowNodes[row - 1];
      const frag = document.createDocumentFragment();
      const cursorCol = screen.cursor && screen.cursor.row === row ? screen.cursor.col : 0;
      let col = 1;
      while (col <= COLS) {
        const a = screen.at[idx(col, row)];
        // The cursor's cell stands alone, so that it can be drawn as the cursor.
        let end = col + 1;
        if (col !== cursorCol)
          while (end <= COLS && end !== cursorCol && screen.at[idx(end, row)] === a) ++end;
        let text = "";
        for (let c = col; c < end; ++c) text += glyph(screen.ch[idx(c, row)]);
        const span = document.createElement("span");
        span.className = "f" + (a & 15) + " b" + ((a >> 4) & 7) + (col === cursorCol ? " cursor" : "");
        span.textContent = text;
        frag.appendChild(span);
        col = end;
      }
      node.replaceChildren(frag);
      if (row === ROWS) announce();
    }
  }
  let announced = "";
  function announce() {
    let text = "";
    for (let col = 1; col <= COLS; ++col) text += glyph(screen.ch[idx(col, ROWS)]);
    text = text.trim();
    if (text !== announced) live.textContent = announced = text;
  }

  // The grid fills the window: the font size that lets 80 columns and 25 rows fit.
  function fit() {
    const probe = document.createElement("span");
    probe.className = "probe";
    probe.textContent = "\u2550".repeat(40) + "M".repeat(40);
    root.appendChild(probe);
    const width = probe.getBoundingClientRect().width / 80 / 100;
    root.removeChild(probe);
    const lineHeight = 1.17;
    const size = Math.max(4, Math.min(window.innerWidth / (COLS * (width || 0.6)), window.innerHeight / (ROWS * lineHeight)));
    document.documentElement.style.setProperty("--cell", size.toFixed(3) + "px");
  }
  window.addEventListener("resize", fit);
  fit();

  // ---- keys, and the mouse, wheel and finger as keys ----

  const queue = [];
  let waiter = null;
  function push(event) {
    queue.push(event);
    if (waiter) {
      const w = waiter;
      waiter = null;
      w();
    }
  }
  // The next event: a key code, or {click: col, row}. The screen is shown before any wait.
  function nextEvent(ms) {
    present();
    if (queue.length) return Promise.resolve(queue.shift());
    // Waiting for the reader with nothing left to do: what a test or a benchmark waits for.
    document.documentElement.dataset.waiting = ms === undefined ? "key" : "time";
    return new Promise((resolve) => {
      let timer = 0;
      waiter = () => {
        clearTimeout(timer);
        delete document.documentElement.dataset.waiting;
        resolve(queue.shift());
      };
      if (ms !== undefined)
        timer = setTimeout(() => {
          waiter = null;
          delete document.documentElement.dataset.waiting;
          resolve(null);
        }, ms);
    });
  }
  // A key code alone; clicks count as the left button.
  async function readKey(ms) {
    const e = await nextEvent(ms);
    return e !== null && typeof e === "object" ? K.leftButton : e;
  }
  async function waitAnyKey() {
    while (isMouseMove(await readKey())) { /* the pointer moving is no answer */ }
  }
  async function waitKeyOrTime(ms) {
    if (!(ms > 0)) return waitAnyKey();
    const until = performance.now() + ms;
    for (;;) {
      const left = until - performance.now();
      if (left < 0) break;
      const key = await readKey(left + 1);
      if (key !== null && !isMouseMove(key)) break;
    }
    queue.length = 0;
  }

  const NAMED = {
    ArrowUp: K.up, ArrowDown: K.down, PageUp: K.pgUp, PageDown: K.pgDn, Home: K.home, End: K.end, F1: K.f1,
    Escape: K.esc, Enter: K.enter, Backspace: K.backspace,
  };
  function keyCode(e) {
    if (e.altKey && !e.ctrlKey && !e.metaKey) {
      if (e.code === "KeyP") return K.altP;
      if (e.code === "KeyD") return K.altD;
      return null;
    }
    if (e.ctrlKey || e.metaKey) return null;  // the browser's own: find, copy, print
    if (NAMED[e.key] !== undefined) return NAMED[e.key];
    if (e.key.length === 1 || (e.key.length === 2 && e.key.codePointAt(0) > 0xffff)) {
      const b = TO_BYTE.get(e.key);
      if (b === undefined || b < 32 || b === 127) return null;
      return b < 128 ? b : HIGH_CHAR + b;
    }
    return null;
  }
  document.addEventListener("keydown", (e) => {
    const key = keyCode(e);
    if (key === null) return;
    e.preventDefault();
    push(key);
  });

  const rowHeight = () => rowNodes[0].getBoundingClientRect().height || 16;
  let wheelRest = 0;
  root.addEventListener("wheel", (e) => {
    e.preventDefault();
    wheelRest += e.deltaMode === 1 ? e.deltaY : e.deltaMode === 2 ? e.deltaY * ROWS : e.deltaY / rowHeight();
    while (wheelRest >= 1) { push(K.mouseDown); wheelRest -= 1; }
    while (wheelRest <= -1) { push(K.mouseUp); wheelRest += 1; }
  }, { passive: false });
  let touchY = null;
  root.addEventListener("touchstart", (e) => { touchY = e.touches[0].clientY; }, { passive: true });
  root.addEventListener("touchmove", (e) => {
    if (touchY === null) return;
    e.preventDefault();
    const h = rowHeight();
    const y = e.touches[0].clientY;
    // A finger moving up pulls the text up: the next lines come.
    while (touchY - y >= h) { push(K.mouseDown); touchY -= h; }
    while (y - touchY >= h) { push(K.mouseUp); touchY += h; }
  }, { passive: false });
  root.addEventListener("touchend", () => { touchY = null; });
  root.addEventListener("click", (e) => {
    // Selecting text is not a click on the screen.
    const selection = window.getSelection();
    if (selection && !selection.isCollapsed) return;
    const box = root.getBoundingClientRect();
    const col = Math.floor(((e.clientX - box.left) / box.width) * COLS) + 1;
    const row = Math.floor(((e.clientY - box.top) / box.height) * ROWS) + 1;
    if (inside(col, row)) push({ click: true, col, row });
  });

  // ---- the shared boxes ----

  async function errorBox(message) {
    screen.cursor = null;
    const w = openWindow({ left: 1, top: 18, right: 80, bottom: 20 }, true, A.error);
    writeCentered(1, 80, 19, message.slice(0, 80), A.error);
    await waitAnyKey();
    w.remove();
  }

  async function selfVerificationWarning(baseName) {
    screen.textAttr = A.normal;
    clearScreen();
    screen.cursor = null;
    const r = { left: 10, top: 8, right: 70, bottom: 15 };
    openWindow(r, true, A.warningBox);
    writeAt(34, 8, " WARNING!!! ", A.warningText);
    const line = (row, s) => writeAt(14, row, s.slice(0, r.right - 14), A.warningText);
    line(10, baseName + " has failed the self-verification test!!");
    line(11, "The program may have been accidentally corrupted, or");
    line(12, "it may have been infected by a computer virus.");
    line(13, "Please run your Anti-virus program to check your PC.");
    present();
  }

  // A click on a key's name in the bottom line presses that key: on a phone or a tablet the reader may
  // have no keyboard. Names stand as "<Q>uit", "<Alt-P>rint", "PgDn", "F1-Help" or "Esc".
  const BAR_NAMES = { PgDn: K.pgDn, PgUp: K.pgUp, Home: K.home, End: K.end, "F1-Help": K.f1, Esc: K.esc,
                      "Alt-P": K.altP, "Alt-D": K.altD };
  function barKey(e) {
    if (e.row !== ROWS) return null;
    let line = "";
    for (let col = 1; col <= COLS; ++col) line += String.fromCharCode(screen.ch[idx(col, ROWS)]);
    const words = /<([^>]+)>[A-Za-z#]*|PgDn|PgUp|Home|End|F1-Help|Esc/g;
    for (let m; (m = words.exec(line)) !== null;) {
      if (e.col < m.index + 1 || e.col > m.index + m[0].length) continue;
      const name = m[1] !== undefined ? m[1] : m[0];
      if (BAR_NAMES[name] !== undefined) return BAR_NAMES[name];
      return name.length === 1 ? name.charCodeAt(0) : null;
    }
    return null;
  }

  // ---- the pick list of the document menu and of the buttons on a screen ----

  const hotIndex = (s) => s.search(/[A-Z]/);
  const hotLetterOfKey = (key) => (key >= 65 && key <= 90 ? key : key >= 97 && key <= 122 ? key - 32 : 0);

  async function runPickList(items, state) {
    const count = items.length;
    if (count === 0) return 0;
    const longest = Math.min(Math.max(...items.map((s) => s.length)), COLS - 7);
    const rows = Math.max(1, Math.min(10, count, ROWS - 2));
    const width = longest + 7;
    const left = ((COLS - width) >> 1) + 1;
    const top = Math.min(7, ROWS - rows - 1);  // the top border on row 7
    const box = { left, top, right: left + width - 1, bottom: top + rows + 1 };
    const allFit = count <= rows;
    const w = openWindow(box, false, A.listBox);
    const clamp = (v, lo, hi) => Math.max(lo, Math.min(hi, v));
    state.current = clamp(state.current, 1, count);
    state.first = clamp(state.first, 1, count - rows + 1);
    const keepInView = () => {
      if (state.current < state.first) state.first = state.current;
      if (state.current > state.first + rows - 1) state.first = state.current - rows + 1;
    };
    keepInView();
    const draw = () => {
      for (let i = 0; i < rows; ++i) {
        const item = state.first + i;
        const row = box.top + 1 + i;
        const padded = padTo(items[item - 1], longest + 1);
        if (item === state.current) {
          writeAt(left + 1, row, "\x10  " + padded + "\x11", A.listCurrent);
        } else {
          writeAt(left + 1, row, "   " + padded + " ", A.listItem);
          const hot = hotIndex(padded);
          if (hot >= 0) writeAt(left + 4 + hot, row, padded[hot], A.listHot);
        }
      }
      drawFrame(box, false, A.listBox);
      if (state.first > 1) writeAt(box.right, box.top + 1, "\x1e", A.listBox);
      if (state.first + rows - 1 < count) writeAt(box.right, box.bottom - 1, "\x1f", A.listBox);
    };
    draw();
    try {
      for (;;) {
        const e = await nextEvent();
        let next = state.current;
        let first = state.first;
        if (e !== null && typeof e === "object") {
          // A click on a pick chooses it; a click elsewhere is the left button.
          if (e.row > box.top && e.row < box.bottom && e.col > box.left && e.col < box.right) {
            state.current = state.first + (e.row - box.top - 1);
            return state.current;
          }
          const key = barKey(e);
          if (key !== K.esc) continue;
          return 0;
        }
        const key = e;
        if (key === K.up) next = state.current > 1 ? state.current - 1 : allFit ? count : 1;
        else if (key === K.down) next = state.current < count ? state.current + 1 : allFit ? 1 : count;
        else if (key === K.mouseUp) next = Math.max(state.current - 1, 1);
        else if (key === K.mouseDown) next = Math.min(state.current + 1, count);
        else if (key === K.pgUp) {
          next = allFit ? 1 : Math.max(state.current - rows, 1);
          first = Math.max(state.first - rows, 1);
        } else if (key === K.pgDn) {
          next = allFit ? count : Math.min(state.current + rows, count);
          first = Math.min(state.first + rows, count - rows + 1);
        } else if (key === K.home) next = 1;
        else if (key === K.end) next = count;
        else if (key === K.enter || key === K.leftButton) return state.current;
        else if (key === K.esc || key === K.rightButton) return 0;
        else {
          const letter = hotLetterOfKey(key);
          if (letter)
            for (let step = 1; step <= count; ++step) {
              const candidate = ((state.current - 1 + step) % count) + 1;
              const hot = hotIndex(items[candidate - 1]);
              if (hot >= 0 && items[candidate - 1].charCodeAt(hot) === letter) {
                next = candidate;
                break;
              }
            }
        }
        if (next !== state.current || first !== state.first) {
          state.current = next;
          state.first = first;
          keepInView();
          draw();
        }
      }
    } finally {
      w.remove();
    }
  }

  // ---- HyperText: the block's index, button lookup, entries ----

  const upper = (s) => s.replace(/[a-z]/g, (c) => c.toUpperCase());

  function readHyperTextBlock(bytes, start, end) {
    if (start < 0 || start + 27 > end) return null;
    const count = s16(bytes, start + 4);
    const index = s32(bytes, start + 21);
    if (count < 0 || count > 1500 || index < 0 || start + index + count * 39 > end) return null;
    const header = {
      table: Array.from(bytes.subarray(start + 6, start + 21)), text: bytes[start + 25] & 15,
      background: bytes[start + 26] & 7,
    };
    const records = [];
    for (let i = 0; i < count; ++i) {
      const r = start + index + i * 39;
      const rec = {
        button: pascal(bytes, r, 31), offset: s32(bytes, r + 31), length: u16(bytes, r + 35),
        lines: bytes[r + 37], width: bytes[r + 38],
      };
      if (rec.length > 2000 || rec.offset < 0 || start + rec.offset + rec.length > end) return null;
      records.push(rec);
    }
    return { header, records, start };
  }

  function findButton(records, word) {
    const wanted = upper(word);
    for (let i = records.length - 1; i >= 0; --i) if (upper(records[i].button) === wanted) return i;
    return -1;
  }

  const isLoneSpace = (line) => line === " ";
  const isCommandLine = (line) => line.length >= 2 && line[1] === "#";

  function entryBoxRect(shown, width) {
    const left = Math.max((COLS - (width + 2)) >> 1, 1);
    const right = Math.min(left + width + 3, COLS);
    const top = Math.floor((24 - shown) / 2);
    return { left, top, right, bottom: top + shown + 1 };
  }

  async function entryTextBox(lines, lineCount, width, a) {
    let shown = 0;
    for (let i = Math.min(lineCount, 19); i >= 1; --i)
      if (!isLoneSpace(lines[i - 1] || "")) { shown = i; break; }
    const box = entryBoxRect(shown, width);
    const w = openWindow(box, true, a);
    const room = Math.max(box.right - box.left - 2, 0);
    for (let i = 1; i <= shown; ++i) {
      const line = lines[i - 1] || "";
      writeAt(box.left + 2, box.top + i, isLoneSpace(line) ? "" : line.slice(0, room), a);
    }
    await waitAnyKey();
    w.remove();
  }

  function delayMilliseconds(text) {
    const m = /^ *([+-]?)(\d*)(?:\.(\d*))?(?:[eE]([+-]?)(\d+))?$/.exec(text);
    if (!m || (m[2] + (m[3] || "")).length === 0) return 0;
    let value = Number((m[2] || "0") + "." + (m[3] || "0"));
    if (m[5] !== undefined) value *= Math.pow(10, (m[4] === "-" ? -1 : 1) * Math.min(Number(m[5]), 400));
    const ms = (m[1] === "-" ? -value : value) * 1000;
    return Math.max(-2147483648, Math.min(2147483647, Math.trunc(ms)));
  }

  // The name a music file is known by: no directory, no extension, letters as DOS compares them.
  function bareName(text) {
    let s = text.slice(Math.max(text.lastIndexOf("/"), text.lastIndexOf("\\")) + 1);
    const dot = s.lastIndexOf(".");
    if (dot > 0) s = s.slice(0, dot);
    return upper(s);
  }

  async function runEntryCommands(lines, lineCount, a) {
    const saved = saveScreen();
    for (let i = 1; i <= Math.min(lineCount, 19); ++i) {
      const line = lines[i - 1] || "";
      if (!isCommandLine(line)) continue;
      const command = line.slice(1);
      const letter = command.length > 1 ? command[1] : "";
      const parameter = command.slice(2);
      if (letter === "D") {
        await waitKeyOrTime(delayMilliseconds(parameter));
      } else if (letter === "P") {
        const tune = music.get(bareName(parameter));
        if (tune !== undefined) await playMusicString(tune);
      } else if (parameter.replace(",", " ").length > 0) {
        const text = " " + MSG.startsProgram;
        await entryTextBox([text], 1, text.length + 1, a);
      }
      screen.cursor = null;
    }
    restoreScreen(saved);
  }

  async function showEntry(block, k) {
    const rec = block.records[k];
    const lines = expandLines(hyper.bytes, block.start + rec.offset, rec.length, block.header.table, 19);
    const n = Math.min(rec.lines, 19);
    const a = attrOf(block.header.text, block.header.background);
    let command = false;
    for (let i = 1; i <= n; ++i) {
      const line = lines[i - 1] || "";
      if (!isLoneSpace(line) && isCommandLine(line)) command = true;
    }
    if (command) await runEntryCommands(lines, n, a);
    else await entryTextBox(lines, n, rec.width, a);
  }

  const hyper = { bytes: null, start: -1, end: -1 };

  async function showWord(block, word) {
    const k = findButton(block.records, word);
    if (k < 0) {
      await errorBox(MSG.notDefined);
      return false;
    }
    await showEntry(block, k);
    return true;
  }

  async function hyperTextLookup(buttons, only) {
    const block = readHyperTextBlock(hyper.bytes, hyper.start, hyper.end);
    if (!block) {
      await errorBox(MSG.damagedHyperText);
      return;
    }
    if (only !== undefined) {
      await showWord(block, only);
      return;
    }
    if (buttons.words.length === 1) {
      await showWord(block, buttons.last);
      return;
    }
    const unique = [];
    for (const w of buttons.words) if (!unique.includes(w)) unique.push(w);
    const state = { current: 1, first: 1 };
    for (;;) {
      const chosen = await runPickList(unique, state);
      if (chosen < 1) return;
      if (!(await showWord(block, unique[chosen - 1]))) return;
    }
  }

  // ---- music: the authoring program's notation, pitches and timing, on a square wave ----

  const music = new Map();
  function musicNotes(input) {
    const ratio = 1.059463094;
    const F = [1 / ratio, 1];
    for (let i = 2; i <= 12; ++i) F.push(F[i - 1] * ratio);
    const B = [0, 32.70319566];
    for (let i = 2; i <= 8; ++i) B.push(B[i - 1] * 2);
    const text = (input.slice(0, 255) + "~~").slice(0, 255).split("");
    const last = text.length;
    // Places count from 1; any place past the end reads as a character that ends the piece.
    const at = (p) => (p >= 1 && p <= last ? text[p - 1] : "\0");
    const isDigit = (c) => c >= "0" && c <= "9";
    const isLength = (c) => (c >= "1" && c <= "9") || c === "*" || c === "@";
    let pos = 1, octave = 4, tempo = 120, style = 0.875;
    let quarter = 0;
    const recompute = () => { quarter = (60000 / tempo) * style; };
    recompute();
    const length = () => {
      if (!isLength(at(pos))) return 1;
      let m = 0;
      for (let c = at(pos); isLength(c); c = at(++pos)) m = c === "*" ? m + 0.5 : c === "@" ? m + 0.25 : Number(c);
      return m;
    };
    const notes = [];
    for (;;) {
      const c = at(pos).toUpperCase();
      if (pos <= last) text[pos - 1] = c;
      if (c === "~") break;
      if ("ABCDEFG".includes(c)) {
        ++pos;
        let accidental = at(pos);
        if (accidental === "+" || accidental === "-") ++pos;
        else accidental = "";
        const m = length();
        let index = "C D EF G A B".indexOf(c);
        if (accidental === "+" && c !== "E" && c !== "B") ++index;
        if (accidental === "-" && c !== "F" && c !== "C") --index;
        notes.push({ hz: Math.round(F[index] * B[octave]), sound: Math.trunc(quarter * m),
                     silence: Math.trunc((quarter * m * (1 - style)) / style) });
      } else if (c === "O") {
        const n = at(++pos);
        if (n === "+") { if (octave < 8) ++octave; ++pos; }
        else if (n === "-") { if (octave > 1) --octave; ++pos; }
        else if (n >= "1" && n <= "8") { octave = Number(n); ++pos; }
      } else if (c === "P") {
        ++pos;
        notes.push({ hz: 0, sound: 0, silence: Math.trunc(quarter * length()) });
      } else if (c === "T") {
        if (isDigit(at(pos + 1)) && isDigit(at(pos + 2)) && isDigit(at(pos + 3))) {
          const t = Number(at(pos + 1) + at(pos + 2) + at(pos + 3));
          // A tempo of 000 would make a quarter last for ever; it takes the two-digit form's floor.
          tempo = t > 255 ? 255 : t === 0 ? 32 : t;
          pos += 4;
        } else if (isDigit(at(pos + 1)) && isDigit(at(pos + 2))) {
          tempo = Math.max(Number(at(pos + 1) + at(pos + 2)), 32);
          pos += 3;
        } else {
          ++pos;
        }
        recompute();
      } else if (c === "S") {
        const n = at(++pos).toUpperCase();
        if (n === "N") { style = 0.875; ++pos; }
        else if (n === "S") { style = 0.75; ++pos; }
        recompute();
      } else {
        break;  // a blank, a digit out of place, a sign: the rest is not played
      }
      if (pos >= last - 1) break;
    }
    return notes;
  }

  let audio = null;
  async function playMusicString(tune) {
    const notes = musicNotes(tune);
    let total = 0;
    try {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!audio && Context) audio = new Context();
      if (audio) {
        if (audio.state === "suspended") audio.resume();
        const gain = audio.createGain();
        gain.gain.value = 0.08;
        gain.connect(audio.destination);
        let t = audio.currentTime + 0.02;
        for (const n of notes) {
          if (n.hz > 0 && n.sound > 0) {
            const osc = audio.createOscillator();
            osc.type = "square";
            osc.frequency.setValueAtTime(n.hz, t);
            osc.connect(gain);
            osc.start(t);
            osc.stop(t + n.sound / 1000);
          }
          t += (n.sound + n.silence) / 1000;
        }
      }
    } catch (err) {
      // No sound on this browser: the tune is skipped, as a missing music file is.
    }
    for (const n of notes) total += n.sound + n.silence;
    present();
    // No key stops a tune; keys typed meanwhile wait their turn.
    await new Promise((resolve) => setTimeout(resolve, total));
  }

  // ---- the browser of one document ----

  const INFO = {
    arrows: " Top=        \x18 \x19",
    hyper1: " PgDn PgUp -Scroll <H>yperT <Q>uit <F>ind <N>ext <G>oto F1-Help ",
    hyper1Print: " PgDn PgUp  <H>yperTxt  <F>ind  <N>ext  <M>ore  <Q>uit  F1-Help ",
    hyper2: " Top=          <G>oto# <P>rintScreen <Alt-P>rint All <Alt-D>isk <M>ore  F1-Help ",
    plain1: " PgDn PgUp Home End -Scroll <Q>uit <F>ind <N>ext <G>oto F1-Help ",
    plain1Print: " PgDn  PgUp -Scroll <Q>uit <F>ind <N>ext <G>oto <M>ore  F1-Help ",
    plain2: " Top=             <P>rint Screen  <Alt-P>rint All  <Alt-D>isk  <M>ore  F1-Help ",
  };
  function barText(isHyper, print, barLine) {
    if (print && barLine === 2) return isHyper ? INFO.hyper2 : INFO.plain2;
    return INFO.arrows + (isHyper ? (print ? INFO.hyper1Print : INFO.hyper1) : print ? INFO.plain1Print : INFO.plain1);
  }
  function helpLines(isHyper) {
    const scroll = "Scroll            -   \x18\x19 PgUp PgDn Home End";
    if (isHyper)
      return ["Quit              -   Q", scroll, "HyperText         -   H      [if visible]",
        "Goto Line#        -   G", "Find              -   F", "Find Next         -   N",
        "Print Screen      -   P      [if enabled]", "Print All         -   Alt-P  [if enabled]",
        "Print to Disk     -   Alt-D  [if enabled]", "More Information  -   M"];
    return ["Quit              -   Q", scroll, "Goto Line#        -   G", "Find              -   F",
      "Find Next         -   N", "Print Screen      -   P        [if enabled]",
      "Print All         -   Alt-P    [if enabled]", "Print to Disk     -   Alt-D    [if enabled]",
      "More Information  -   M"];
  }

  function showLine(isHyper, stored) {
    const shown = { text: stored, buttonCol: 0, button: "" };
    if (!isHyper) return shown;
    const tilde = stored.indexOf("~");
    if (tilde >= 0) {
      shown.text = stored.slice(0, tilde) + stored.slice(tilde + 1);
      return shown;
    }
    const first = stored.indexOf("|");
    if (first < 0) return shown;
    let s = stored.slice(0, first) + " " + stored.slice(first + 1);
    const second = s.indexOf("|", first + 1);
    if (second < 0 || second - first > 30) {
      shown.text = s;
      return shown;
    }
    s = s.slice(0, second) + " " + s.slice(second + 1);
    shown.text = s;
    shown.buttonCol = first + 1;
    shown.button = s.slice(first + 1, second);
    return shown;
  }

  function parseLineNumber(text) {
    const m = /^ *([+-]?)(\d+) *$/.exec(text);
    if (!m) return null;
    let value = Math.min(Number(m[2].slice(0, 8)), 1 << 20);
    if (m[1] === "-") value = -value;
    return Math.max(-32768, Math.min(32767, value));
  }

  async function readLine(col, row, attr, maxLen) {
    let line = "";
    const place = () => { screen.cursor = { col: Math.min(col + line.length, COLS), row }; };
    place();
    for (;;) {
      const key = await readKey();
      if (isCharKey(key)) {
        if (line.length < 255) {
          writeAt(col + line.length, row, charOf(key), attr);
          line += charOf(key);
        }
      } else if (key === K.backspace) {
        if (line.length) { line = line.slice(0, -1); writeAt(col + line.length, row, " ", attr); }
      } else if (key === K.esc || key === K.rightButton) {
        while (line.length) { line = line.slice(0, -1); writeAt(col + line.length, row, " ", attr); }
      } else if (key === K.enter || key === K.leftButton) {
        break;
      }
      place();
    }
    screen.cursor = null;
    return line.slice(0, maxLen);
  }

  function outputLine(isHyper, stored) {
    return isHyper ? stored.replace(/\|/g, "") : stored;
  }
  const toUnicode = (s) => Array.from(s, (c) => glyph(c.charCodeAt(0))).join("");

  // Printing: the print style sheet shows only this area, a page of 58 lines at most.
  const printArea = document.getElementById("scv-print");
  function fillPrintArea(lines) {
    const frag = document.createDocumentFragment();
    for (let i = 0; i < lines.length || i === 0; i += 58) {
      const page = document.createElement("pre");
      page.className = "page";
      page.textContent = lines.slice(i, i + 58).map(toUnicode).join("\n");
      frag.appendChild(page);
    }
    printArea.replaceChildren(frag);
  }
  let printScreenLines = null;
  window.addEventListener("beforeprint", () => {
    if (!printScreenLines) return;
    if (printArea.dataset.chosen !== "1") fillPrintArea(printScreenLines());
    printArea.dataset.chosen = "0";
  });
  function printLines(lines) {
    fillPrintArea(lines);
    printArea.dataset.chosen = "1";
    setTimeout(() => window.print(), 0);
  }
  function download(name, lines) {
    const text = lines.map((l) => toUnicode(l) + "\r\n").join("");
    const url = URL.createObjectURL(new Blob([text], { type: "text/plain;charset=utf-8" }));
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  async function textBrowser(doc, isHyper, fileName) {
    const lines = doc.lines;
    const count = lines.length;
    const print = doc.print;
    document.documentElement.classList.toggle("noprint", !print);
    const textAttr = attrOf(doc.text, doc.background);
    const barAttr = attrOf(doc.barText, doc.barBackground);
    const rows = Math.min(24, count);
    let top = 1, lastTop = 0, bottom = 0, barLine = 1, findText = "", findLine = 1;
    let matchCol = 0, matchText = "", redraw = false;
    let buttons = { words: [], last: "", places: [] };
    screen.cursor = null;
    screen.textAttr = textAttr;
    clearScreen();
    const drawBar = () => writeAt(1, 25, barText(isHyper, print, barLine), barAttr);
    drawBar();
    const shownLines = () => lines.slice(top - 1, bottom).map((l) => outputLine(isHyper, l));
    printScreenLines = print ? shownLines : null;

    const prompt = async (label, width) => {
      const area = { left: 1, top: 25, right: width, bottom: 25 };
      const w = openWindow(area, null, barAttr);
      writeAt(1, 25, label, barAttr);
      const typed = await readLine(label.length + 1, 25, barAttr, 255);
      w.remove();
      return typed;
    };
    const search = () => {
      redraw = true;
      if (!findText) return;
      const wanted = upper(findText);
      for (let n = Math.max(findLine, 1); n <= count; ++n) {
        const at = upper(lines[n - 1]).indexOf(wanted);
        if (at < 0) continue;
        matchCol = at + 1;
        matchText = lines[n - 1].substr(at, wanted.length);
        top = findLine = n;
        return;
      }
    };
    const findTextKey = async () => {
      findLine = 1;
      findText = (await prompt("Find : ", 40)).slice(0, 255);
      search();
    };

    for (;;) {
      screen.textAttr = textAttr;
      findLine = top;
      if (top < 1) top = 1;
      if (top + rows - 1 > count) top = count - rows + 1;
      bottom = top + rows - 1;
      if (top !== lastTop || redraw) {
        buttons = { words: [], last: "", places: [] };
        if (count < 24) clearScreen();
        for (let n = top; n <= bottom; ++n) {
          const row = n - top + 1;
          const shown = showLine(isHyper, lines[n - 1]);
          writeAt(1, row, padTo(shown.text, 80), textAttr);
          if (matchCol !== 0) writeAt(matchCol, findLine - top + 1, matchText, A.match);
          if (shown.buttonCol !== 0) {
            if (buttons.words.length < 24) buttons.words.push(shown.button);
            buttons.last = shown.button;
            buttons.places.push({ row, left: shown.buttonCol, right: shown.buttonCol + shown.button.length + 1,
                                  word: shown.button });
            writeAt(shown.buttonCol, row, " " + shown.button + " ", A.button);
          }
        }
      }
      drawBar();
      writeAt(7, 25, (top + "/" + count).slice(0, 12), barAttr);
      matchCol = 0;
      redraw = false;
      lastTop = top;

      const e = await nextEvent();
      if (e !== null && typeof e === "object") {
        // A click on a button word explains it; anywhere else it is the left button, which does nothing here.
        const place = buttons.places.find((p) => p.row === e.row && e.col >= p.left && e.col <= p.right);
        if (place && isHyper) {
          const saved = saveScreen();
          await hyperTextLookup(buttons, place.word);
          restoreScreen(saved);
        }
        const pressed = barKey(e);
        if (pressed === null) continue;
        queue.unshift(pressed);
        continue;
      }
      const key = e;
      if (key === K.up || key === K.mouseUp) --top;
      else if (key === K.down || key === K.mouseDown) ++top;
      else if (key === K.pgUp) top = Math.max(top - rows, 1);
      else if (key === K.pgDn) top += rows;
      else if (key === K.home) top = 1;
      else if (key === K.end) top = count - rows + 1;
      else if (key === 70 || key === 102) await findTextKey();
      else if (key === 78 || key === 110) {
        redraw = true;
        if (!findText) await findTextKey();
        else { ++findLine; search(); }
      } else if (key === 71 || key === 103) {
        const typed = await prompt("Line # ", 12);
        const line = parseLineNumber(typed);
        if (line !== null) top = line;
        redraw = true;
      } else if (key === 77 || key === 109) {
        if (print) barLine = barLine === 1 ? 2 : 1;
      } else if (key === 80 || key === 112) {
        if (print) printLines(shownLines());
      } else if (key === K.altP) {
        if (print) printLines(lines.map((l) => outputLine(isHyper, l)));
      } else if (key === K.altD) {
        if (print) download(fileName, lines.map((l) => outputLine(isHyper, l)));
      } else if (key === 72 || key === 104) {
        if (isHyper && buttons.words.length) {
          const saved = saveScreen();
          await hyperTextLookup(buttons);
          restoreScreen(saved);
        }
      } else if (key === 81 || key === 113 || key === K.esc || key === K.rightButton) {
        printScreenLines = null;
        document.documentElement.classList.add("noprint");
        return;
      } else if (key === K.f1) {
        const help = helpLines(isHyper);
        const w = openWindow({ left: 17, top: 7, right: 63, bottom: isHyper ? 18 : 17 }, true, barAttr);
        help.forEach((line, i) => writeAt(19, 8 + i, line, barAttr));
        await readKey();
        w.remove();
      }
    }
  }

  // ---- start, the menu, the end ----

  async function openDocument(layout, bytes, entry, isHyper, fileName) {
    if (entry.damaged) {
      await errorBox(MSG.damagedFile);
      return;
    }
    const lines = expandLines(bytes, layout.at(entry.offset), entry.length, entry.table, MAX_LINES);
    await textBrowser({ ...entry, lines }, isHyper, fileName);
  }

  function drawMenuScreen(menu) {
    screen.textAttr = attrOf(screen.textAttr & 15, menu.fillBackground);
    clearScreen();
    fillRect({ left: 1, top: 1, right: 80, bottom: 25 }, menu.fillChar, attrOf(menu.fillColor, menu.fillBackground));
    const box = { left: 1, top: 1, right: 80, bottom: 3 };
    fillRect(box, 32, A.menuBox);
    drawFrame(box, true, A.menuBox);
    const titleAttr = attrOf(menu.titleColor, menu.titleBackground);
    writeAt(2, 2, centerIn(menu.title, 78), titleAttr);
    writeCentered(1, 80, 25, " \x18\x19 to scroll.  Enter to Choose.  Esc to Quit. ", titleAttr);
  }

  async function run() {
    let bytes = null;
    try {
      bytes = decodeBase64(document.getElementById("scv-data").textContent);
    } catch (err) {
      bytes = null;  // not base64 any more: damaged
    }
    screen.textAttr = A.normal;
    clearScreen();
    if (!config || !bytes || crc32(bytes) !== config.check >>> 0 || !(config.documents <= bytes.length)) {
      await selfVerificationWarning(config && typeof config.name === "string" ? config.name : "This page");
      document.documentElement.dataset.state = "warning";
      return;
    }
    const docPart = bytes.subarray(0, config.documents);
    let pos = config.documents;
    while (pos + 3 <= bytes.length) {
      const nameLength = bytes[pos];
      const name = pascal(bytes, pos, nameLength + 1);
      const length = u16(bytes, pos + 1 + nameLength);
      const start = pos + 3 + nameLength;
      music.set(upper(name), String.fromCharCode.apply(null, bytes.subarray(start, start + length)));
      pos = start + length;
    }
    const isHyper = !!config.hypertext;
    const layout = readLayout(docPart, config.base, isHyper);
    // Every document as this script expands it: what the tests hold against the compiler's codec.
    window.scvDocumentLines = () =>
      layout ? layout.docs.map((d) => (d.damaged ? [] : expandLines(docPart, layout.at(d.offset), d.length, d.table,
                                                                    MAX_LINES))) : [];
    if (isHyper && layout) {
      hyper.bytes = docPart;
      hyper.start = layout.hyperOffset < 0 ? -1 : layout.at(layout.hyperOffset);
      hyper.end = docPart.length;
    }
    for (;;) {
      document.documentElement.dataset.state = "running";
      if (!layout || !layout.docs.length) {
        await errorBox(MSG.damagedFile);
      } else if (layout.count === 1) {
        await openDocument(layout, docPart, layout.docs[0], isHyper, toUnicode(config.name) + ".txt");
      } else {
        screen.cursor = null;
        const picks = layout.docs.map((d) => d.pick);
        const state = { current: 1, first: 1 };
        for (;;) {
          drawMenuScreen(layout.menu);
          const chosen = await runPickList(picks, state);
          if (chosen < 1) break;
          await openDocument(layout, docPart, layout.docs[chosen - 1], isHyper, toUnicode(config.name) + "-" + chosen + ".txt");
        }
      }
      // The terminal viewer ends here; the page offers to begin again.
      screen.textAttr = A.normal;
      screen.cursor = null;
      clearScreen();
      writeAt(1, 1, MSG.ended, A.normal);
      document.documentElement.dataset.state = "ended";
      await waitAnyKey();
      queue.length = 0;
    }
  }

  run();
});
