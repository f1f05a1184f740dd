// The script of the question pages: the functions the question screen
// calls (textset, creat, setStorage, showDA, da_all_alll, jiangjie,
// getAnswers) and the drawing of the page. Each page names its kind when
// it loads: "choose", "multablechoose", "judge", "fill", "tigan" or
// "pageset".
//
// What the screen hands over (options, stems, answers, analyses, earlier
// answers) is data from a bank or a server: it is shown as text, never as
// markup. Only these marks in it become something else: a picture
// (<img src=...>) becomes an "objc://" link to the picture, the audio mark
// (<a href="voide://...">) a "voide://" link, <br> and <p> line breaks;
// a content too long to look for marks in is shown as plain text whole.
// The marks are found in one pass, in time linear in the content.
var questionPage = (function () {
  var LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ';
  var SAMPLE = '示例：这是一道题目的文字，调整字号和颜色后在这里预览。';

  var state = {
    kind: 'choose',
    options: [],      // [{letter, text}]
    stem: '',
    answer: '',
    analysis: '',
    answerShown: false,
    chosen: {},       // letter -> true
    earlier: null,    // the answer given earlier (fill questions show it)
    judgeCorrect: false,
    video: false
  };

  function text(value) {
    return value === undefined || value === null ? '' : String(value);
  }

  // Each character is replaced only when the text holds it (most texts
  // hold none of them); splitting and joining is the engine's fastest way
  // to replace every one of many.
  var AMPERSAND = /&(?![a-zA-Z]+;|#[0-9]+;|#[xX][0-9a-fA-F]+;)/g;
  var ESCAPES = [['<', '&lt;'], ['>', '&gt;'], ['"', '&quot;'], ["'", '&#39;']];

  // Text as markup that shows it. Character references stay as they are:
  // they can only ever stand for text.
  function escapeText(value) {
    value = String(value);
    if (value.indexOf('&') >= 0) value = value.replace(AMPERSAND, '&amp;');
    for (var i = 0; i < ESCAPES.length; ++i) {
      if (value.indexOf(ESCAPES[i][0]) >= 0) value = value.split(ESCAPES[i][0]).join(ESCAPES[i][1]);
    }
    return value;
  }

  function decodeEntities(value) {
    return value.replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&lt;/g, '<')
      .replace(/&gt;/g, '>').replace(/&amp;/g, '&');
  }

  // The compiled search for each attribute name, made once.
  var attributePatterns = {};

  // The value of an attribute in a tag's text, or null.
  function attribute(tag, name) {
    var pattern = attributePatterns[name];
    if (!pattern) {
      pattern = new RegExp('\\s' + name + '\\s*=\\s*(?:"([^"]*)"|\'([^\']*)\'|([^\\s>]+))', 'i');
      attributePatterns[name] = pattern;
    }
    var match = pattern.exec(tag);
    if (!match) return null;
    var value = match[1] !== undefined ? match[1] : match[2] !== undefined ? match[2] : match[3];
    return decodeEntities(value);
  }

  // The web address in an address: "http://" or "https://" (any case) and
  // everything after it, on the address's last line; null when there is
  // none. One pass over the address, however many "://" it holds.
  function webAddress(address) {
    var from = Math.max(address.lastIndexOf('\n'), address.lastIndexOf('\r'),
        address.lastIndexOf('\u2028'), address.lastIndexOf('\u2029')) + 1;
    for (var at = address.indexOf('://', from); at >= 0; at = address.indexOf('://', at + 1)) {
      if (at - 5 >= from && address.substring(at - 5, at).toLowerCase() === 'https') {
        return { scheme: address.substring(at - 5, at), rest: address.substring(at + 3) };
      }
      if (at - 4 >= from && address.substring(at - 4, at).toLowerCase() === 'http') {
        return { scheme: address.substring(at - 4, at), rest: address.substring(at + 3) };
      }
    }
    return null;
  }

  // An address as the screen reads it after a link's scheme: a file path,
  // or a web address without the colon after its scheme (http//host/path).
  // null for an address that cannot be written into a link (a lone
  // surrogate).
  function linkAddress(address) {
    try {
      var web = webAddress(address);
      if (web) return encodeURI(web.scheme + '//' + web.rest);
      if (/^file:\/\//i.test(address)) address = address.substring('file://'.length);
      return encodeURI(address);
    } catch (e) {
      return null;
    }
  }

  // The link a mark becomes, as {href, label}; null for a line break or a
  // mark that is shown as text.
  function markLink(mark) {
    var address;
    if (/^<img/i.test(mark)) {
      var src = attribute(mark, 'src');
      address = src === null ? null : linkAddress(src);
      return address === null ? { href: null, label: '' } : { href: 'objc://' + address, label: '[图片]' };
    }
    if (/^<a/i.test(mark)) {
      var href = attribute(mark.substring(0, mark.indexOf('>') + 1), 'href');
      if (href !== null && /^voide:\/\//i.test(href)) {
        address = linkAddress(href.substring('voide://'.length));
        if (address !== null) return { href: 'voide://' + address, label: '[音频]' };
      }
    }
    return null;
  }

  // The marks, found in one pass over the content: a picture (<img ...>),
  // a link with its text and closing tag (<a ...>...</a>), a line break
  // (<br>, <br/>) and a paragraph tag (<p>, </p>); tag names in any case.
  // A "<" that starts none of them is text. Each search for a ">" or a
  // closing "</a>" remembers what it found, so no stretch of the content
  // is searched twice, whatever the marks and unclosed tags in it.
  function isSpace(character) {
    return /\s/.test(character);
  }

  function isWordCharacter(character) {
    return /\w/.test(character);
  }

  // Where the run of white space at `at` ends.
  function afterSpaces(content, at) {
    while (at < content.length && isSpace(content.charAt(at))) ++at;
    return at;
  }

  // Whether content at `at` starts with `name` (lower case), in any case.
  function startsWithName(content, at, name) {
    return content.substring(at, at + name.length).toLowerCase() === name;
  }

  // The searches remember their answers. `from` only grows from one call
  // to the next, so an answer at or after it still holds, and a search
  // that found nothing stays answered.
  function MarkScanner(content) {
    this.content = content;
    this.closeKnown = false;
    this.close = -1;         // the first ">" at or after the last search's start; -1 for none
    this.linkEndKnown = false;
    this.linkEnd = null;     // {start, end} of the first closing link tag found, or null
  }

  // The first ">" at or after `from`, or -1.
  MarkScanner.prototype.closeAt = function (from) {
    if (!this.closeKnown || (this.close >= 0 && this.close < from)) {
      this.close = this.content.indexOf('>', from);
      this.closeKnown = true;
    }
    return this.close;
  };

  // The first closing link tag ("</a>", "</A >") at or after `from`, as
  // {start, end}, or null.
  MarkScanner.prototype.linkEndAt = function (from) {
    if (this.linkEndKnown && (this.linkEnd === null || this.linkEnd.start >= from)) return this.linkEnd;
    var content = this.content;
    this.linkEndKnown = true;
    this.linkEnd = null;
    for (var at = content.indexOf('</', from); at >= 0; at = content.indexOf('</', at + 2)) {
      if (!startsWithName(content, at + 2, 'a')) continue;
      var end = afterSpaces(content, at + 3);
      if (content.charAt(end) === '>') {
        this.linkEnd = { start: at, end: end + 1 };
        break;
      }
    }
    return this.linkEnd;
  };

  // The end of the mark starting at `at` (a "<"), or -1 when none starts
  // there. Most "<" are told apart by the character after them alone.
  MarkScanner.prototype.markEnd = function (at) {
    var content = this.content;
    var close;
    var end;
    switch (content.charCodeAt(at + 1) | 0x20) {  // ASCII letters in lower case
      case 0x69:  // i
        if (!startsWithName(content, at + 1, 'img') || isWordCharacter(content.charAt(at + 4))) return -1;
        close = this.closeAt(at);
        return close < 0 ? -1 : close + 1;
      case 0x61:  // a
        if (isWordCharacter(content.charAt(at + 2))) return -1;
        close = this.closeAt(at);
        var linkEnd = close < 0 ? null : this.linkEndAt(close + 1);
        return linkEnd ? linkEnd.end : -1;
      case 0x62:  // b
        if (!startsWithName(content, at + 1, 'br')) return -1;
        end = afterSpaces(content, at + 3);
        if (content.charAt(end) === '/') ++end;
        return content.charAt(end) === '>' ? end + 1 : -1;
      case 0x70:  // p
      case 0x2f:  // "/", of a closing paragraph tag
        var name = content.charAt(at + 1) === '/' ? at + 2 : at + 1;
        if (!startsWithName(content, name, 'p')) return -1;
        end = afterSpaces(content, name + 1);
        return content.charAt(end) === '>' ? end + 1 : -1;
      default:
        return -1;
    }
  };

  // Where a mark may start: the regular expression finds the candidates in
  // one pass, and the scanner tells whether a mark really starts there.
  // Once no closing link tag lies ahead, links are no longer looked for;
  // once no ">" lies ahead, nothing is.
  var MARK_START = /<(?:img\b|a\b|br|\/?p)/gi;
  var MARK_START_WITHOUT_LINKS = /<(?:img\b|br|\/?p)/gi;

  // Walks content: plain runs and marks, in order.
  function eachPart(content, onText, onMark) {
    var scanner = new MarkScanner(content);
    var pattern = MARK_START;
    var last = 0;
    var candidate;
    pattern.lastIndex = 0;
    while ((candidate = pattern.exec(content)) !== null) {
      var at = candidate.index;
      var end = scanner.markEnd(at);
      if (end < 0) {
        if (scanner.closeKnown && scanner.close < 0) break;
        if (pattern === MARK_START && scanner.linkEndKnown && scanner.linkEnd === null) {
          pattern = MARK_START_WITHOUT_LINKS;
        }
        pattern.lastIndex = at + 1;
        continue;
      }
      onText(content.substring(last, at));
      onMark(content.substring(at, end));
      last = end;
      pattern.lastIndex = end;
    }
    onText(content.substring(last));
  }

  function isLineBreak(mark) {
    return /^<(br|\/?p)\b/i.test(mark);
  }

  // Content longer than this (in characters) is shown as plain text, its
  // marks too: no real question comes near it, and looking for marks in a
  // text that long would take longer than a page may run.
  var MARKED_CONTENT_LIMIT = 65536;

  // Content as page markup: text escaped, marks turned into links or breaks.
  // The pieces are joined once at the end: adding each to a growing text
  // would copy that text again for every mark.
  function contentHTML(content) {
    content = text(content);
    if (content.length > MARKED_CONTENT_LIMIT) return escapeText(content);
    var out = [];
    eachPart(content, function (run) { out.push(escapeText(run)); }, function (mark) {
      var link = markLink(mark);
      if (link) {
        if (link.href) out.push('<a href="' + link.href + '">' + link.label + '</a>');
      } else {
        out.push(isLineBreak(mark) ? '<br/>' : escapeText(mark));
      }
    });
    return out.join('');
  }

  // An option's label as plain text, and its links after it.
  function optionParts(content) {
    content = text(content);
    if (content.length > MARKED_CONTENT_LIMIT) return { label: escapeText(content), links: '' };
    var label = [];
    var links = [];
    eachPart(content, function (run) { label.push(run); }, function (mark) {
      var link = markLink(mark);
      if (link) {
        label.push(link.label);
        if (link.href) links.push(' <a href="' + link.href + '">' + link.label + '</a>');
      } else {
        label.push(isLineBreak(mark) ? ' ' : mark);
      }
    });
    return { label: escapeText(label.join('')), links: links.join('') };
  }

  // "A.x|B.y" -> [{letter: 'A', text: 'A.x'}, ...]; a piece without its own
  // letter takes the one of its place.
  function parseOptions(options) {
    if (options === '') return [];
    var pieces = options.split('|');
    var out = [];
    for (var i = 0; i < pieces.length && i < LETTERS.length; ++i) {
      var own = /^([A-Z])\./.exec(pieces[i]);
      out.push({ letter: own ? own[1] : LETTERS.charAt(i), text: pieces[i] });
    }
    return out;
  }

  function optionsHTML() {
    if (state.kind === 'fill') return '';
    var out = '';
    for (var i = 0; i < state.options.length; ++i) {
      var option = state.options[i];
      var parts = optionParts(option.text);
      var href = state.kind === 'multablechoose'
          ? "javascript:questionPage.toggle('" + option.letter + "')"
          : 'da://' + option.letter;
      out += '<p><a href="' + href + '">' + parts.label + '</a>' + parts.links +
          (state.chosen[option.letter] ? ' \u2713' : '') + '</p>';
    }
    return out;
  }

  function render() {
    var html = '';
    if (state.kind === 'pageset') {
      html = '<p>' + escapeText(SAMPLE) + '</p>';
    } else {
      if (state.stem !== '') html += '<div class="stem">' + contentHTML(state.stem) + '</div>';
      if (state.judgeCorrect) html += '<p>判断正误，错误的请改正。</p>';
      html += optionsHTML();
      if (state.kind === 'fill' && state.earlier) html += '<p>你的答案：' + escapeText(state.earlier) + '</p>';
      if (state.answerShown) {
        html += '<div class="answer">答案：' + contentHTML(state.answer) + '</div>';
        html += '<div class="analysis">解析：' + contentHTML(state.analysis) + '</div>';
      }
      if (state.video) html += '<p><a href="objc://playVideo">讲解视频</a></p>';
    }
    document.body.innerHTML = html;
  }

  // The shared stem of "tigan" arrives encoded twice: the text the page
  // gets is still a JSON string body.
  function undoExtraEncoding(value) {
    try {
      var decoded = JSON.parse('"' + value + '"');
      return typeof decoded === 'string' ? decoded : value;
    } catch (e) {
      return value;
    }
  }

  return {
    start: function (kind) {
      state.kind = kind;
      render();
    },
    textset: function (size, color, background) {
      var style = document.body.style;
      style.fontSize = text(size);
      style.color = text(color);
      style.backgroundColor = text(background);
    },
    creat: function (options, stem, answer, analysis, count) {
      if (state.kind === 'tigan') {
        state.stem = count === 1 ? undoExtraEncoding(text(options)) : '';
      } else {
        state.options = parseOptions(text(options));
        state.stem = text(stem);
        state.answer = text(answer);
        state.analysis = text(analysis);
        state.chosen = {};
      }
      render();
    },
    setStorage: function (answer) {
      state.earlier = text(answer);
      state.chosen = {};
      for (var i = 0; i < state.options.length; ++i) {
        if (state.earlier.indexOf(state.options[i].letter) >= 0) state.chosen[state.options[i].letter] = true;
      }
      render();
    },
    showDA: function () {
      state.answerShown = true;
      render();
    },
    judgeAndCorrect: function () {
      state.judgeCorrect = true;
      render();
    },
    showExplanation: function () {
      state.video = true;
      render();
    },
    toggle: function (letter) {
      state.chosen[letter] = !state.chosen[letter];
      render();
    },
    answers: function () {
      var letters = '';
      for (var i = 0; i < state.options.length; ++i) {
        if (state.chosen[state.options[i].letter]) letters += state.options[i].letter;
      }
      return letters + ',';
    }
  };
})();

// The functions the question screen calls, by the names it uses.
function textset(size, color, background) { questionPage.textset(size, color, background); }
function creat(options, stem, answer, analysis) {
  questionPage.creat(options, stem, answer, analysis, arguments.length);
}
function setStorage(answer) { questionPage.setStorage(answer); }
function showDA() { questionPage.showDA(); }
function da_all_alll() { questionPage.judgeAndCorrect(); }
function jiangjie() { questionPage.showExplanation(); }
function getAnswers() { return questionPage.answers(); }
