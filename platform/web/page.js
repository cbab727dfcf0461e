// The page of gor: shows the emulated PC's screen, turns the browser's
// keyboard, mouse and touch into what the PC would have seen, and offers the
// report file. The program itself is gor.wasm (main.cpp); this file is its
// owner, as the terminal front end is on Linux.
//
// Nothing here runs while the program waits for a key: no timer, no
// animation frame. Each event is handed to the program from its handler, the
// program runs until it waits again, and the screen is drawn then.
'use strict';

(function () {
  // The PC's and the form's facts come from tables.js, made from the C++
  // tables when the page is built.
  const COLUMNS = GOR_PC.columns;
  const ROWS = GOR_PC.rows;
  const CELL_WIDTH = 8;
  const CELL_HEIGHT = 16;
  const MICKEYS_PER_COLUMN = GOR_PC.mickeysPerColumn;
  const MICKEYS_PER_ROW = GOR_PC.mickeysPerRow;
  const WHEEL_MICKEYS = GOR_PC.wheelNotchMickeys;
  const STATUS_ROW = GOR_PC.statusRow;
  const STATUS_FIRST = GOR_PC.statusFirst;
  const STATUS_LAST = GOR_PC.statusLast;
  const TEXT_WINDOW = GOR_PC.textWindow;
  const REPORT_NAME = 'gor.rep';

  // The CGA colours, as the VGA's text mode gives them.
  const CGA = GOR_PC.palette;
  const CGA_CSS = CGA.map(([r, g, b]) => `rgb(${r}, ${g}, ${b})`);
  // Pixels of an ImageData seen as 32-bit words: little-endian RGBA.
  const CGA_PIXEL = new Uint32Array(CGA.map(([r, g, b]) => (0xFF000000 | (b << 16) | (g << 8) | r) >>> 0));

  // The character of each code page 866 byte, the PC's pictures for 0-31 and 127 included.
  const CP866 = GOR_PC.glyphs;
  const FROM_UNICODE = new Map();
  for (let code = 0; code < 256; ++code) if (!FROM_UNICODE.has(CP866[code])) FROM_UNICODE.set(CP866[code], code);
  FROM_UNICODE.set(' ', 32);

  // BIOS scan codes of the extended keys, and the codes of the character
  // keys: alone, with Ctrl. F5, F11 and F12 stay the browser's (reload, full
  // screen, its tools).
  const EXTENDED = GOR_PC.extendedKeys;
  const CHARACTER = GOR_PC.characterKeys;
  // Keys that are no key of their own: at the end they start nothing.
  const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'NumLock',
                             'ScrollLock', 'Fn', 'ContextMenu', 'Dead', 'Unidentified']);
  // Ctrl with these letters stays the browser's: copy, paste, cut, reload,
  // address bar, tabs and windows.
  const BROWSER_CTRL_LETTERS = new Set(['KeyC', 'KeyV', 'KeyX', 'KeyR', 'KeyL', 'KeyT', 'KeyW', 'KeyN', 'KeyQ']);

  // The elements of the form that take the focus, by the cell where the
  // highlight starts: what a screen reader says of each, in the order of
  // the form's focus stops.
  const FOCUS_NAMES = ['Имя', 'Отчество', 'Фамилия', 'Планета имени', 'Планета отчества', 'Планета фамилии',
                       'Главная планета', 'Планета времени рождения', 'День рождения', 'Месяц рождения',
                       'Год рождения', 'Час рождения'];
  const FOCUSABLE = GOR_PC.focusStops.map((stop, index) => ({...stop, name: FOCUS_NAMES[index]}));

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const image = context.createImageData(COLUMNS * CELL_WIDTH, ROWS * CELL_HEIGHT);
  const pixels = new Uint32Array(image.data.buffer);
  const cursorBox = $('cursor');
  const input = $('input');
  const screenBox = $('screen-box');
  const endPanel = $('ended');
  const textRows = [];
  for (let row = 0; row < ROWS; ++row) {
    const line = document.createElement('div');
    $('screen-text').appendChild(line);
    textRows.push(line);
  }

  let font = null;            // 16 bytes per glyph, code page 866 order
  let wasmModule = null;      // the compiled gor.wasm, kept for restarts
  let program = null;         // the running instance
  let running = false;
  let wake = null;            // resumes the program's wait
  let queue = [];             // events not yet handed to the program
  const drawn = new Uint8Array(COLUMNS * ROWS * 2);
  let drawnOnce = false;
  let lastCells = new Uint8Array(COLUMNS * ROWS * 2);
  let lastCursor = {row: 0, column: 0, first: 0, last: 0, visible: false};
  let statusText = '';
  let focusKey = '';
  let focusContents = '';
  let printJob = null;
  let savedReport = new Uint8Array(0);   // what was last downloaded

  // ---- The screen ---------------------------------------------------------

  function rowText(cells, row, first, last) {
    let text = '';
    for (let column = first; column <= last; ++column) text += CP866[cells[(row * COLUMNS + column) * 2]];
    return text;
  }

  function drawCell(cells, index) {
    const character = cells[index * 2];
    const attribute = cells[index * 2 + 1];
    // Bit 7 of the attribute would blink on the PC; the system never sets it.
    const foreground = CGA_PIXEL[attribute & 15];
    const background = CGA_PIXEL[(attribute >> 4) & 7];
    const left = (index % COLUMNS) * CELL_WIDTH;
    const top = Math.floor(index / COLUMNS) * CELL_HEIGHT;
    const stride = COLUMNS * CELL_WIDTH;
    for (let line = 0; line < CELL_HEIGHT; ++line) {
      const bits = font[character * CELL_HEIGHT + line];
      let at = (top + line) * stride + left;
      for (let mask = 0x80; mask !== 0; mask >>= 1) pixels[at++] = (bits & mask) ? foreground : background;
    }
  }

  function drawCursor(cells, row, column, first, last, visible) {
    // The BIOS's shapes are given for the CGA's 8-line cell; the VGA's cell has 16.
    const scale = last < 8 && first < 8 ? 2 : 1;
    const top = first * scale;
    const bottom = last * scale + scale - 1;
    if (!visible || first > last || row < 0 || row >= ROWS || column < 0 || column >= COLUMNS) {
      cursorBox.hidden = true;
      return;
    }
    const attribute = cells[(row * COLUMNS + column) * 2 + 1];
    cursorBox.style.left = `${(column / COLUMNS) * 100}%`;
    cursorBox.style.top = `${((row * CELL_HEIGHT + top) / (ROWS * CELL_HEIGHT)) * 100}%`;
    cursorBox.style.height = `${((bottom - top + 1) / (ROWS * CELL_HEIGHT)) * 100}%`;
    cursorBox.style.backgroundColor = CGA_CSS[attribute & 15];
    cursorBox.hidden = false;
    // The blink starts afresh where the cursor lands, as the PC's does.
    cursorBox.classList.remove('blink');
    void cursorBox.offsetWidth;
    cursorBox.classList.add('blink');
  }

  // Text for a voice: the system writes the Cyrillic "р" as a Latin p (and
  // so may a user), and a name's "ё" as "/". In a word of Cyrillic letters
  // whose only Latin letters are p, the p is read as "р"; a "/" in a name, as "ё".
  function readable(text) {
    return text.replace(/[A-Za-z\u0400-\u04ff]+/g, (word) =>
      /[\u0400-\u04ff]/.test(word) && /^[pP\u0400-\u04ff]+$/.test(word)
        ? word.replace(/p/g, '\u0440').replace(/P/g, '\u0420') : word);
  }

  function readableName(text) {
    return readable(text.replace(/\//g, '\u0451'));
  }

  // The element the program's focus loop stands on, by the row and the
  // column the program says; null before the form (at the title).
  function focusedElement() {
    if (!formShown() || !program._web_focus_row) return null;
    const row = program._web_focus_row();
    const column = program._web_focus_column();
    const width = program._web_focus_width();
    const element = FOCUSABLE.find((candidate) => candidate.row === row && candidate.column === column);
    return element ? {...element, width} : null;
  }

  // The focused element's contents as the screen shows them.
  function elementContents(cells, element) {
    const value = rowText(cells, element.row, element.column, element.column + element.width - 1).trim();
    if (element.kind === 'planet') {
      if (!value) return '';
      const firstLine = rowText(cells, TEXT_FIRST_ROW, TEXT_WINDOW.first, TEXT_WINDOW.last).trim();
      return `${readable(value)}. ${readable(firstLine)}`;
    }
    return element.kind === 'text' ? readableName(value) : value;
  }

  // What a screen reader says of the focused element: its name and contents.
  function focusDescription(element, contents) {
    if (!element) return '';
    return `${element.name}: ${contents || 'пусто'}`;
  }

  // ---- The reading panel -------------------------------------------------

  // The planet's text that the viewer shows, as the page's own text under
  // the screen: paragraphs reflowed (a paragraph's first line is indented by
  // three spaces, a word broken at a line's end is joined), in Russian a
  // voice reads, selectable. It follows the viewer: the paragraphs in its
  // window are marked and scrolled to, and another planet box's text
  // replaces it when the focus moves there.
  const TEXT_FIRST_ROW = TEXT_WINDOW.row;
  const TEXT_ROWS = TEXT_WINDOW.rows;
  const TEXT_COLUMN = TEXT_WINDOW.lineColumn;
  const TEXT_WIDTH = TEXT_WINDOW.lineWidth;
  let catalogue = null;       // {lines: [text], planets: [{first, count}]}
  let readingPlanet = -1;     // the planet the panel holds
  let readingParagraphs = []; // their elements, with the lines each spans
  let readingTop = -1;        // the window's first line when last drawn

  function loadCatalogue() {
    if (catalogue || !program._web_text_line) return catalogue;
    const lines = [];
    for (let index = 0; ; ++index) {
      const at = program._web_text_line(index);
      if (!at) break;
      lines.push(rowTextOf(program.HEAPU8.subarray(at, at + TEXT_WIDTH)));
    }
    const planets = [];
    for (let planet = 0; program._web_text_count(planet) > 0; ++planet)
      planets.push({first: program._web_text_first(planet), count: program._web_text_count(planet)});
    catalogue = {lines, planets};
    return catalogue;
  }

  function rowTextOf(bytes) {
    let text = '';
    for (const byte of bytes) text += CP866[byte];
    return text;
  }

  // The planet and the line the viewer's window starts with, from what the
  // window shows; null when it shows no planet's text.
  function viewedText(cells) {
    const shown = [];
    for (let row = 0; row < TEXT_ROWS; ++row)
      shown.push(rowText(cells, TEXT_FIRST_ROW + row, TEXT_COLUMN, TEXT_COLUMN + TEXT_WIDTH - 1));
    if (!shown[0].trim() || !loadCatalogue()) return null;
    for (const [planet, {first, count}] of catalogue.planets.entries()) {
      for (let line = 0; line < count; ++line) {
        if (catalogue.lines[first + line] !== shown[0]) continue;
        const rest = shown.slice(1, Math.min(TEXT_ROWS, count - line));
        if (rest.every((text, i) => text === catalogue.lines[first + line + 1 + i])) return {planet, top: line};
      }
    }
    return null;
  }

  // A text's body lines as paragraphs: [{text, first, last}], line numbers
  // counted from the title's 0.
  function paragraphsOf(lines) {
    const paragraphs = [];
    let current = null;
    lines.forEach((line, index) => {
      if (!line.trim()) return;
      if (!current || line.startsWith('   ')) {
        current = {text: '', first: index + 1, last: index + 1};
        paragraphs.push(current);
      }
      current.last = index + 1;
      const piece = line.trim().replace(/\s+/g, ' ');
      if (!current.text) current.text = piece;
      else if (/[^\s-]-$/.test(current.text)) current.text = current.text.slice(0, -1) + piece;
      else current.text += ' ' + piece;
    });
    return paragraphs;
  }

  function fillReading(planet) {
    const {first, count} = catalogue.planets[planet];
    const lines = catalogue.lines.slice(first, first + count);
    const panel = $('reading-text');
    panel.replaceChildren();
    const heading = document.createElement('h2');
    heading.textContent = readable(lines[0].trim().replace(/(\S) (?=\S)/g, '$1').replace(/\s+/g, ' '));
    panel.appendChild(heading);
    readingParagraphs = paragraphsOf(lines.slice(1)).map((paragraph) => {
      const element = document.createElement('p');
      element.textContent = readable(paragraph.text);
      panel.appendChild(element);
      return {element, first: paragraph.first, last: paragraph.last};
    });
    readingPlanet = planet;
    readingTop = -1;
    $('reading').hidden = false;
  }

  function followViewer(cells) {
    const viewed = viewedText(cells);
    if (!viewed) return;
    if (viewed.planet !== readingPlanet) fillReading(viewed.planet);
    if (viewed.top === readingTop) return;
    readingTop = viewed.top;
    const bottom = viewed.top + TEXT_ROWS - 1;
    let firstShown = null;
    for (const paragraph of readingParagraphs) {
      const shown = paragraph.last >= viewed.top && paragraph.first <= bottom;
      paragraph.element.classList.toggle('shown', shown);
      if (shown && !firstShown) firstShown = paragraph.element;
    }
    const panel = $('reading-text');
    // At the text's top the heading shows too; the panel is its paragraphs' offset parent.
    panel.scrollTop = firstShown && viewed.top > 0 ? firstShown.offsetTop : 0;
  }

  function announce(id, text) {
    $(id).textContent = text;
  }

  function show(cells, cursorRow, cursorColumn, firstLine, lastLine, cursorVisible) {
    takeFiles();
    let dirtyTop = ROWS;
    let dirtyBottom = -1;
    for (let index = 0; index < COLUMNS * ROWS; ++index) {
      if (drawnOnce && cells[index * 2] === drawn[index * 2] && cells[index * 2 + 1] === drawn[index * 2 + 1]) continue;
      drawCell(cells, index);
      drawn[index * 2] = cells[index * 2];
      drawn[index * 2 + 1] = cells[index * 2 + 1];
      const row = Math.floor(index / COLUMNS);
      if (row < dirtyTop) dirtyTop = row;
      if (row > dirtyBottom) dirtyBottom = row;
    }
    if (dirtyBottom >= 0) {
      context.putImageData(image, 0, 0, 0, dirtyTop * CELL_HEIGHT, COLUMNS * CELL_WIDTH,
                           (dirtyBottom - dirtyTop + 1) * CELL_HEIGHT);
      for (let row = dirtyTop; row <= dirtyBottom; ++row) {
        const text = rowText(cells, row, 0, COLUMNS - 1);
        if (textRows[row].textContent !== text) textRows[row].textContent = text;
      }
    }
    drawnOnce = true;
    const cursor = {row: cursorRow, column: cursorColumn, first: firstLine, last: lastLine, visible: cursorVisible};
    if (dirtyBottom >= 0 || JSON.stringify(cursor) !== JSON.stringify(lastCursor))
      drawCursor(cells, cursorRow, cursorColumn, firstLine, lastLine, cursorVisible);
    lastCells = Uint8Array.from(cells);
    lastCursor = cursor;
    if (dirtyBottom >= TEXT_FIRST_ROW && dirtyTop < TEXT_FIRST_ROW + TEXT_ROWS) followViewer(cells);

    const status = readable(rowText(cells, STATUS_ROW, STATUS_FIRST, STATUS_LAST).replace(/\s+/g, ' ').trim());
    if (status !== statusText) {
      statusText = status;
      announce('status-live', status);
    }
    // The focus, announced when it moves; what is typed into the focused
    // field, confirmed as it changes.
    const element = focusedElement();
    const contents = element ? elementContents(cells, element) : '';
    const focus = focusDescription(element, contents);
    const focusName = element ? element.name : '';
    const typed = element && element.kind !== 'planet' ? contents : '';
    if (focus && focusName !== focusKey) announce('focus-live', focus);
    else if (element && element.kind !== 'planet' && typed !== focusContents)
      announce('typed-live', typed || 'пусто');
    if (focus) input.setAttribute('aria-description', focus);
    focusKey = focusName;
    focusContents = typed;
  }

  // ---- Input to the program ----------------------------------------------

  function hand(event) {
    if (!running) return;
    queue.push(event);
    if (wake) {
      const resume = wake;
      wake = null;
      resume();
    }
  }

  // The title screen ends with the first key the program reads; the form
  // is there from then on.
  let keysHanded = 0;
  function formShown() {
    return keysHanded > program._web_keys_queued();
  }

  // Text (a paste above all) goes to the program in pieces, a turn of the
  // browser's event loop between them, so that a long paste neither
  // freezes the tab nor overruns the keyboard's buffer; what is typed meanwhile
  // comes after it, in order.
  const PIECE_KEYS = 256;
  let pieceHanded = false;    // the rest waits for the next turn
  const turn = new MessageChannel();
  let afterTurn = null;
  turn.port1.onmessage = () => {
    const resume = afterTurn;
    afterTurn = null;
    pieceHanded = false;
    if (resume) resume();
  };

  // One event to the PC; 1 when it was handed.
  function handOne(event) {
    switch (event.kind) {
      case 'key':
        keysHanded += program._web_queue_key(event.code, event.ctrl ? 1 : 0);
        return 1;
      case 'extended':
        keysHanded += 2 * program._web_queue_extended_key(event.scan, event.ctrl ? 1 : 0);
        return 1;
      case 'move':
        program._web_mouse_move(event.horizontal, event.vertical, event.ctrl ? 1 : 0);
        return 1;
      case 'press':
        program._web_mouse_press(event.ctrl ? 1 : 0);
        return 1;
    }
    return 0;
  }

  // The character of a text as the key the PC's keyboard gives for it, or null.
  function keyOfCharacter(character) {
    if (character === '\n') return CHARACTER.Enter[0];
    if (character >= ' ' && FROM_UNICODE.has(character)) return FROM_UNICODE.get(character);
    return null;
  }

  // Hands the program the events queued, a piece at most; the number handed.
  function takeEvents() {
    if (pieceHanded) return 0;
    let handed = 0;
    let budget = PIECE_KEYS;
    while (queue.length > 0 && budget > 0) {
      const event = queue[0];
      if (event.kind !== 'text') {
        queue.shift();
        handed += handOne(event);
        --budget;
        continue;
      }
      for (; event.at < event.characters.length && budget > 0; ++event.at, --budget) {
        const code = keyOfCharacter(event.characters[event.at]);
        if (code !== null) handed += handOne({kind: 'key', code, ctrl: false});
      }
      if (event.at === event.characters.length) queue.shift();
    }
    pieceHanded = queue.length > 0;
    return handed;
  }

  function sleep(wakeUp) {
    if (pieceHanded) {
      afterTurn = wakeUp;
      turn.port2.postMessage(0);
    } else if (queue.length > 0) {
      wakeUp();
    } else {
      wake = wakeUp;
    }
  }

  // Keys and events the page holds, not yet handed to the program.
  function keysWaiting() {
    return queue.reduce((sum, event) => sum + (event.kind === 'text' ? event.characters.length - event.at : 1), 0);
  }

  function key(code, ctrl) {
    hand({kind: 'key', code, ctrl: !!ctrl});
  }

  function extended(scan, ctrl) {
    hand({kind: 'extended', scan, ctrl: !!ctrl});
  }

  function typeText(text) {
    if (text) hand({kind: 'text', characters: [...text.replace(/\r\n?/g, '\n')], at: 0});
  }

  // The key as the PC's keyboard would have given it; true when it was one.
  function keyToProgram(event) {
    if (event.altKey || event.metaKey) return false;
    const ctrl = event.ctrlKey;
    if (Object.hasOwn(EXTENDED, event.key)) {
      extended(EXTENDED[event.key][ctrl ? 1 : 0], ctrl);
      return true;
    }
    if (Object.hasOwn(CHARACTER, event.key)) {
      key(CHARACTER[event.key][ctrl ? 1 : 0], ctrl);
      return true;
    }
    if (ctrl) {
      // Ctrl with a letter is its control code, by the key's place (so
      // also on a Russian layout), as the PC's keyboard gives it.
      const match = /^Key([A-Z])$/.exec(event.code);
      if (!match || BROWSER_CTRL_LETTERS.has(event.code)) return false;
      key(match[1].charCodeAt(0) - 64, true);
      return true;
    }
    if ([...event.key].length !== 1 || !FROM_UNICODE.has(event.key)) return false;
    key(FROM_UNICODE.get(event.key), false);
    return true;
  }

  function onKeyDown(event) {
    if (event.isComposing || event.keyCode === 229) return;
    if (!running) {
      if (event.key === 'Tab' || MODIFIERS.has(event.key) || event.altKey || event.metaKey || event.ctrlKey) return;
      if (event.key.startsWith('F') && event.key.length > 1 && !EXTENDED[event.key]) return;
      event.preventDefault();
      restart();
      return;
    }
    // Esc while the mouse is captured is the browser's: it gives the
    // pointer back (where the browser lets the page see that Esc at all),
    // and the program gets the next one.
    if (event.key === 'Escape' && mouseCaptured()) {
      event.preventDefault();
      document.exitPointerLock();
      return;
    }
    if (keyToProgram(event)) {
      event.preventDefault();
      forgetTyped();
    } else if (!event.ctrlKey && !event.altKey && !event.metaKey && [...event.key].length === 1) {
      event.preventDefault();
    }
  }

  // A key pressed while the focus is elsewhere on the page (Tab took it to
  // a button, or to nowhere) is the program's, and the screen takes the
  // focus back with it: nothing typed is lost. A control keeps what it
  // answers to itself (Enter and Space on a button), and so does the
  // report's dialog.
  function onPageKeyDown(event) {
    if (event.target === input || event.defaultPrevented || event.key === 'Tab') return;
    if (MODIFIERS.has(event.key) || event.target.closest?.('dialog')) return;
    // The browser's own combinations (copying the reading panel's text
    // above all) and a selection being extended there stay where they are.
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.shiftKey && event.target.closest?.('#reading')) return;
    const control = event.target.closest?.('button, a, input, select, textarea');
    if (control && (event.key === 'Enter' || event.key === ' ')) return;
    input.focus();
    onKeyDown(event);
  }

  // Text from an input method (a phone's keyboard with its suggestions,
  // autocorrect, a word chosen or pasted from its strip) is let into the
  // input element, which is the method's view of the field; once a change
  // is committed (never while a composition is under way), the difference
  // from what the program was given goes to it as keys: Backspaces for what
  // was taken away, then the letters added. So a word composed letter by
  // letter arrives once, and a word replaced arrives as its correction.
  let typed = [];  // what the input element held when the program last got its text

  function forgetTyped() {
    typed = [];
    if (!composing) input.value = '';
  }

  let composing = false;

  function takeCommittedText() {
    if (composing) return;
    const now = [...input.value.replace(/\r\n?/g, '\n')];
    if (!running) {
      forgetTyped();
      return;
    }
    let same = 0;
    while (same < typed.length && same < now.length && typed[same] === now[same]) ++same;
    for (let erased = same; erased < typed.length; ++erased) key(CHARACTER.Backspace[0], false);
    typeText(now.slice(same).join(''));
    typed = now;
    // A line end typed as text is Enter: the field is left.
    if (now.includes('\n')) forgetTyped();
  }

  function onBeforeInput(event) {
    switch (event.inputType) {
      case 'insertLineBreak':
      case 'insertParagraph':
        event.preventDefault();
        takeCommittedText();
        if (running) key(CHARACTER.Enter[0], false);
        forgetTyped();
        break;
      case 'deleteContentBackward':
        // Nothing of the input method's left to take away: the key is
        // the program's own Backspace.
        if (!composing && input.value === '' && running) {
          event.preventDefault();
          key(CHARACTER.Backspace[0], false);
        }
        break;
    }
  }

  function onInput(event) {
    if (event.isComposing) return;
    takeCommittedText();
  }

  function onCompositionStart() {
    composing = true;
  }

  function onCompositionEnd() {
    composing = false;
    takeCommittedText();
  }

  function onPaste(event) {
    event.preventDefault();
    if (running) typeText(event.clipboardData.getData('text/plain'));
  }

  // The mouse is the program's only once the user gives it: a click on the
  // screen captures the pointer (the browser's pointer lock, as emulators
  // of the PC do), and the browser's own way (Esc) gives it back. Until
  // then the pointer only points: moving it to a button or over the text
  // moves no focus. While captured, its motion moves a pointer of the
  // page's own over the cells, and each cell crossed is the driver's
  // mickeys; the left button is a press, the wheel a line.
  const pointer = {x: 0, y: 0};  // in CSS pixels from the screen's top-left corner

  function mouseCaptured() {
    return document.pointerLockElement === input;
  }

  function pointerCell() {
    const box = input.getBoundingClientRect();
    const column = Math.floor((pointer.x / box.width) * COLUMNS);
    const row = Math.floor((pointer.y / box.height) * ROWS);
    return {column: Math.max(0, Math.min(COLUMNS - 1, column)), row: Math.max(0, Math.min(ROWS - 1, row))};
  }

  // Motion in mickeys from the cell the page's pointer was in.
  function onPointerMove(event) {
    if (event.pointerType !== 'mouse' || !running || !mouseCaptured()) return;
    const box = input.getBoundingClientRect();
    const from = pointerCell();
    pointer.x = Math.max(0, Math.min(box.width - 1, pointer.x + event.movementX));
    pointer.y = Math.max(0, Math.min(box.height - 1, pointer.y + event.movementY));
    const cell = pointerCell();
    if (cell.column !== from.column || cell.row !== from.row) {
      hand({kind: 'move', horizontal: (cell.column - from.column) * MICKEYS_PER_COLUMN,
            vertical: (cell.row - from.row) * MICKEYS_PER_ROW, ctrl: event.ctrlKey});
    }
  }

  function onPointerDown(event) {
    if (!running) {
      event.preventDefault();
      restart();
      return;
    }
    if (event.pointerType !== 'mouse') return;  // a tap brings up the keyboard, and is no key
    if (!mouseCaptured()) {
      // The click that gives the mouse to the program is no press of its own.
      const box = input.getBoundingClientRect();
      pointer.x = event.clientX - box.left;
      pointer.y = event.clientY - box.top;
      input.focus();
      const asked = input.requestPointerLock();
      if (asked && asked.catch) asked.catch(() => {});
      return;
    }
    if (event.button === 0) hand({kind: 'press', ctrl: event.ctrlKey});
  }

  function onWheel(event) {
    if (!running || event.deltaY === 0 || !mouseCaptured()) return;
    event.preventDefault();
    hand({kind: 'move', horizontal: 0, vertical: event.deltaY > 0 ? WHEEL_MICKEYS : -WHEEL_MICKEYS, ctrl: event.ctrlKey});
  }

  function onPointerLockChange() {
    const captured = mouseCaptured();
    $('mouse-note').textContent = captured
      ? 'Мышь у программы: движение — стрелки, левая кнопка — Enter, колесо — строка текста. Esc браузера возвращает её.'
      : 'Щёлкните по экрану, чтобы отдать мышь программе.';
    screenBox.classList.toggle('mouse-captured', captured);
  }

  // ---- The report files ---------------------------------------------------

  // gor.rep and gor.bak live in the program's own file system while it
  // runs. The page keeps a copy of both, read before each wait, and keeps
  // that copy in the browser's storage for this page (IndexedDB, on this
  // device only), so that a reload, a tab the browser discarded or a new
  // visit finds them again: each run is given them back before it starts,
  // and keeps a gor.rep with something in it as gor.bak, as the other
  // targets do.
  const BACKUP_NAME = 'gor.bak';
  const STORE = 'files';
  const files = {rep: new Uint8Array(0), bak: null};  // the latest contents
  let filesSeen = '';          // the sizes and times they had when last read
  let storage = null;          // the database, or null: the browser keeps nothing
  let storedFiles = false;     // the latest contents have reached the storage
  let storing = Promise.resolve();

  function openStorage() {
    return new Promise((resolve) => {
      try {
        const request = indexedDB.open('gor', 1);
        request.onupgradeneeded = () => request.result.createObjectStore(STORE);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => resolve(null);
        request.onblocked = () => resolve(null);
      } catch (error) {
        resolve(null);  // no IndexedDB here, or not for this page
      }
    });
  }

  // The stored files into `files`; nothing when there is no storage.
  async function loadStoredFiles() {
    storage = await openStorage();
    if (!storage) return;
    await new Promise((resolve) => {
      const transaction = storage.transaction(STORE, 'readonly');
      const store = transaction.objectStore(STORE);
      const rep = store.get(REPORT_NAME);
      const bak = store.get(BACKUP_NAME);
      transaction.oncomplete = () => {
        if (rep.result instanceof Uint8Array) files.rep = rep.result;
        if (bak.result instanceof Uint8Array) files.bak = bak.result;
        storedFiles = true;
        resolve();
      };
      transaction.onerror = transaction.onabort = () => resolve();
    });
  }

  function storeFiles() {
    storedFiles = false;
    if (!storage) return;
    const rep = files.rep;
    const bak = files.bak;
    storing = storing.then(() => new Promise((resolve) => {
      try {
        const transaction = storage.transaction(STORE, 'readwrite');
        const store = transaction.objectStore(STORE);
        store.put(rep, REPORT_NAME);
        if (bak) store.put(bak, BACKUP_NAME);
        else store.delete(BACKUP_NAME);
        transaction.oncomplete = () => {
          storedFiles = files.rep === rep && files.bak === bak;
          resolve();
        };
        transaction.onerror = transaction.onabort = () => resolve();
      } catch (error) {
        resolve();
      }
    }));
  }

  function fileStamp(name) {
    try {
      const stat = program.FS.stat(name);
      return `${stat.size}:${stat.mtime.getTime()}`;
    } catch (error) {
      return '-';
    }
  }

  function readFile(name) {
    try {
      return program.FS.readFile(name);
    } catch (error) {
      return null;
    }
  }

  // The program's files as they stand, kept when they changed.
  function takeFiles() {
    if (!program || !program.FS) return;
    const seen = fileStamp(REPORT_NAME) + ' ' + fileStamp(BACKUP_NAME);
    if (seen === filesSeen) return;
    filesSeen = seen;
    files.rep = readFile(REPORT_NAME) || new Uint8Array(0);
    files.bak = readFile(BACKUP_NAME);
    storeFiles();
    showFileControls();
  }

  // Before the program starts: the kept files in its file system.
  function giveFiles(module) {
    if (files.rep.length) module.FS.writeFile(REPORT_NAME, files.rep);
    if (files.bak) module.FS.writeFile(BACKUP_NAME, files.bak);
  }

  function reportBytes() {
    return files.rep;
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  // A report that only this tab holds: neither downloaded nor stored.
  function reportUnsaved() {
    const bytes = reportBytes();
    return bytes.length > 0 && !storedFiles && !sameBytes(bytes, savedReport);
  }

  function showFileControls() {
    $('download-backup').hidden = !files.bak;
  }

  // gor.rep as the system's text shows it: code page 866, one line a line.
  function cp866Text(bytes) {
    let text = '';
    for (const byte of bytes) text += byte === 13 || byte === 10 ? String.fromCharCode(byte) : CP866[byte];
    return text.replace(/\r\n/g, '\n');
  }

  let downloadUrl = null;
  function download(name, blob) {
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = downloadUrl;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
  }

  // The download controls give the keys back to the screen.
  function downloadReport() {
    const bytes = reportBytes();
    download(REPORT_NAME, new Blob([bytes], {type: 'application/octet-stream'}));
    savedReport = Uint8Array.from(bytes);
    announce('status-live', bytes.length ? 'Файл gor.rep скачан' : 'Файл gor.rep пуст');
    input.focus();
  }

  function downloadBackup() {
    if (files.bak) download(BACKUP_NAME, new Blob([files.bak], {type: 'application/octet-stream'}));
    announce('status-live', 'Файл gor.bak скачан');
    input.focus();
  }

  // The same lines in UTF-8, for today's text viewers.
  function downloadText() {
    const text = cp866Text(reportBytes()).replace(/\n/g, '\r\n');
    download('gor.txt', new Blob([text], {type: 'text/plain;charset=utf-8'}));
    announce('status-live', 'Файл gor.txt скачан');
    input.focus();
  }

  function showReport() {
    const bytes = reportBytes();
    // As text to read (and for a voice to read): the system's Latin p as "р".
    $('report-text').textContent = bytes.length ? readable(cp866Text(bytes)) : '(файл gor.rep пока пуст)';
    $('report-dialog').showModal();
  }

  // Forgets both files, here and in the storage, after a question; the
  // program starts afresh, with nothing to keep.
  function forgetFiles() {
    if (!window.confirm('Забыть gor.rep и gor.bak, сохранённые в этом браузере? Программа начнётся заново, ' +
                        'введённое будет потеряно.')) {
      input.focus();
      return;
    }
    files.rep = new Uint8Array(0);
    files.bak = null;
    savedReport = new Uint8Array(0);
    storeFiles();
    showFileControls();
    stopRun();
    start();
    input.focus();
    announce('status-live', 'Файлы gor.rep и gor.bak забыты; программа начата заново.');
  }

  // ---- The printer --------------------------------------------------------

  function printerBegin() {
    if (typeof window.print !== 'function') return false;
    printJob = [];
    return true;
  }

  function printerWrite(bytes) {
    if (!printJob) return false;
    printJob.push(new TextDecoder('utf-8').decode(bytes));
    return true;
  }

  function printerEnd() {
    if (!printJob) return false;
    $('print-sheet').textContent = printJob.join('');
    printJob = null;
    try {
      window.print();
      return true;
    } catch (error) {
      return false;
    }
  }

  // ---- The program's run --------------------------------------------------

  // The run is over for the page: nothing more is handed to it, no wait of
  // it is woken.
  function stopRun() {
    running = false;
    wake = null;
    queue = [];
    pieceHanded = false;
    afterTurn = null;
  }

  function ended(status, printFailureUnseen) {
    stopRun();
    if (mouseCaptured()) document.exitPointerLock();
    takeFiles();
    $('exit-status').textContent = String(status);
    $('unsaved-note').hidden = !(reportBytes().length > 0 && !storage && !sameBytes(reportBytes(), savedReport));
    $('kept-note').hidden = !(reportBytes().length > 0 && storage);
    $('print-note').hidden = !printFailureUnseen;
    endPanel.hidden = false;
    cursorBox.hidden = true;
    announce('status-live', `Программа завершена, код возврата ${status}.` +
             (printFailureUnseen ? ' Отчёт не напечатан.' : '') + ' Нажмите любую клавишу, чтобы начать снова.');
    input.setAttribute('aria-description', 'Программа завершена');
  }

  const pageSide = {show, takeEvents, sleep, ended, printerBegin, printerWrite, printerEnd};

  function start() {
    running = true;
    filesSeen = '';
    endPanel.hidden = true;
    drawnOnce = false;
    statusText = '';
    focusKey = '';
    focusContents = '';
    keysHanded = 0;
    // The object given becomes the module: its exports are there from the
    // program's first wait on, before the promise settles.
    program = {
      page: pageSide,
      preRun: [giveFiles],
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasmModule, imports).then((instance) => receive(instance, wasmModule));
        return {};
      },
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    };
    return createGor(program);
  }

  function restart() {
    if (running) return;
    start();
    input.focus();
  }

  // ---- Layout -------------------------------------------------------------

  // Whole numbers of device pixels for each of the font's pixels wherever
  // that is at least 0.8 of the largest size that fits (crisp beats a few
  // pixels more), otherwise the largest size that fits, smoothed. The keys
  // take their room under the screen, or beside it on a phone held
  // sideways, where the screen has the window's whole height.
  function fit() {
    const keys = $('keys');
    if (document.body.classList.contains('reading-mode')) {
      screenBox.style.width = `${$('main').clientWidth}px`;
      screenBox.style.height = '44px';
      screenBox.classList.remove('whole');
      // The text has the rest of the window, and scrolls within it.
      const panel = $('reading-text');
      panel.style.maxHeight = `${Math.max(200, window.innerHeight - (panel.getBoundingClientRect().top + window.scrollY) - 8)}px`;
      return;
    }
    const beside = getComputedStyle($('main')).flexDirection === 'row';
    const above = $('bar').getBoundingClientRect().bottom <= screenBox.getBoundingClientRect().top + 1
      ? $('bar').offsetHeight : 0;
    const width = $('main').clientWidth - (beside ? keys.offsetWidth + 16 : 0);
    const height = window.innerHeight - above - (beside ? 0 : keys.offsetHeight) - $('mouse-note').offsetHeight - 8;
    const native = {width: COLUMNS * CELL_WIDTH, height: ROWS * CELL_HEIGHT};
    const ratio = window.devicePixelRatio || 1;
    const fits = Math.min(width / native.width, Math.max(height, 200) / native.height) * ratio;
    const whole = Math.floor(fits);
    const crisp = whole >= 1 && whole / fits >= 0.8;
    const scale = (crisp ? whole : fits) / ratio;
    screenBox.style.width = `${Math.floor(native.width * scale)}px`;
    screenBox.style.height = `${Math.floor(native.height * scale)}px`;
    screenBox.classList.toggle('whole', crisp);
  }

  // The reading panel in the screen's place, or the screen back.
  function toggleReadingMode() {
    const reading = document.body.classList.toggle('reading-mode');
    $('reading-text').style.maxHeight = '';
    $('reading-mode').setAttribute('aria-pressed', String(reading));
    $('reading-mode').textContent = reading ? 'Экран вместо текста' : 'Текст вместо экрана';
    fit();
    readingTop = -1;
    followViewer(lastCells);
    input.focus();
  }

  // The on-screen keys where a mouse and a keyboard are, when asked for.
  function toggleKeys() {
    const asked = document.body.classList.toggle('keys-asked');
    $('show-keys').setAttribute('aria-pressed', String(asked));
    fit();
    input.focus();
  }

  // ---- Start --------------------------------------------------------------

  function onKeyButton(event) {
    const button = event.target.closest('button[data-key]');
    if (!button) return;
    event.preventDefault();
    if (!running) {
      restart();
      return;
    }
    const name = button.dataset.key;
    forgetTyped();
    if (Object.hasOwn(EXTENDED, name)) extended(EXTENDED[name][0], false);
    else if (Object.hasOwn(CHARACTER, name)) key(CHARACTER[name][0], false);
    else typeText(name);
  }

  async function fetched(name) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
    return response;
  }

  // A server that does not say application/wasm gets the slower compile.
  async function compileProgram() {
    try {
      return await WebAssembly.compileStreaming(fetched('gor.wasm'));
    } catch (error) {
      if (!(error instanceof TypeError)) throw error;
      return WebAssembly.compile(await (await fetched('gor.wasm')).arrayBuffer());
    }
  }

  async function boot() {
    const [fontResponse, wasm] = await Promise.all([fetched('cp866-vga16.bin'), compileProgram(), loadStoredFiles()]);
    font = new Uint8Array(await fontResponse.arrayBuffer());
    if (font.length !== 256 * CELL_HEIGHT) throw new Error('cp866-vga16.bin is not a font of 256 glyphs');
    wasmModule = wasm;
    input.addEventListener('keydown', onKeyDown);
    document.addEventListener('keydown', onPageKeyDown);
    input.addEventListener('beforeinput', onBeforeInput);
    input.addEventListener('input', onInput);
    input.addEventListener('compositionstart', onCompositionStart);
    input.addEventListener('compositionend', onCompositionEnd);
    input.addEventListener('paste', onPaste);
    input.addEventListener('pointermove', onPointerMove);
    input.addEventListener('pointerdown', onPointerDown);
    input.addEventListener('wheel', onWheel, {passive: false});
    document.addEventListener('pointerlockchange', onPointerLockChange);
    $('keys').addEventListener('pointerdown', (event) => event.preventDefault());  // the focus stays on the screen
    $('keys').addEventListener('click', onKeyButton);
    $('download').addEventListener('click', downloadReport);
    $('download-backup').addEventListener('click', downloadBackup);
    $('download-text').addEventListener('click', downloadText);
    $('show-report').addEventListener('click', showReport);
    $('forget').addEventListener('click', forgetFiles);
    $('show-keys').addEventListener('click', toggleKeys);
    $('reading-mode').addEventListener('click', toggleReadingMode);
    $('close-report').addEventListener('click', () => $('report-dialog').close());
    $('report-dialog').addEventListener('close', () => input.focus());
    window.addEventListener('resize', fit);
    // A zoom or a move to another display changes the pixels' size.
    const watchRatio = () => matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`)
      .addEventListener('change', () => { fit(); watchRatio(); }, {once: true});
    watchRatio();
    window.addEventListener('beforeunload', (event) => {
      if (!reportUnsaved()) return;
      event.preventDefault();
      event.returnValue = '';
    });
    fit();
    await start();
    input.focus();
    if ('serviceWorker' in navigator && location.protocol !== 'file:')
      navigator.serviceWorker.register('sw.js').catch(() => {});
  }

  // For the page's own tests: what the program showed last, as read from video memory.
  window.gorPage = {
    snapshot: () => ({
      cells: Array.from(lastCells),
      cursor: lastCursor,
      keyboardFlags: program && program._web_keyboard_flags ? program._web_keyboard_flags() : 0,
      keysQueued: (program && program._web_keys_queued ? program._web_keys_queued() : 0) + keysWaiting(),
      running,
      waiting: wake !== null,
    }),
    report: () => Array.from(reportBytes()),
    stored: () => storedFiles,
    memoryBytes: () => (program ? program.HEAPU8.length : 0),
    ready: null,
  };
  window.gorPage.ready = boot().catch((error) => {
    console.error('gor: ' + error);
    $('failure-reason').textContent = String(error.message || error);
    $('failure').hidden = false;
  });
})();
