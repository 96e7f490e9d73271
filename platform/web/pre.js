// Runs before the program's own start-up code: what the program writes to its
// error stream (a fatal stop's message, say) goes to the page as well as to the
// browser's console, and an exit of the program is told to the page.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.printErr = (text) => {
  if (!text.trim()) return;
  console.error(text);
  if (typeof morvikPage !== 'undefined') morvikPage.showFault(text.trim());
};
Module.onExit = (status) => {
  if (status !== 0 && typeof morvikPage !== 'undefined') morvikPage.showFault('the program stopped (status ' + status + ')');
};
