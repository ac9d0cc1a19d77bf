// The announcements handed to the page (web_page.html's kobiAnnounce), which
// puts them into its live region while speech is ticked.
mergeInto(LibraryManager.library, {
  kobi_web_announce: function (text, interrupt) {
    if (typeof window.kobiAnnounce === 'function') window.kobiAnnounce(UTF8ToString(text), interrupt !== 0);
  },
});
