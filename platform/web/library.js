// The page's side of the imports of main.cpp. Each hands over to the page
// object that page.js gives the module as Module.page.
mergeInto(LibraryManager.library, {
  web_show: function (cells, cursorRow, cursorColumn, firstLine, lastLine, cursorVisible) {
    Module.page.show(HEAPU8.subarray(cells, cells + 4000), cursorRow, cursorColumn, firstLine, lastLine,
                     cursorVisible !== 0);
  },
  web_take_events: function () {
    return Module.page.takeEvents();
  },
  web_sleep__deps: ['$Asyncify'],
  web_sleep: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.sleep(wakeUp);
    });
  },
  web_ended: function (status, printFailureUnseen) {
    Module.page.ended(status, printFailureUnseen !== 0);
  },
  web_printer_begin: function () {
    return Module.page.printerBegin() ? 1 : 0;
  },
  web_printer_write: function (text, length) {
    return Module.page.printerWrite(HEAPU8.subarray(text, text + length)) ? 1 : 0;
  },
  web_printer_end: function () {
    return Module.page.printerEnd() ? 1 : 0;
  },
});
