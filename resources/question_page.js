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
// (<a href="voide://...">) a "voide://" link, <br> and <p> line breaks.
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

  // Text as markup that shows it. Character references stay as they are:
  // they can only ever stand for text.
  function escapeText(value) {
    return String(value).replace(/&(?![a-zA-Z]+;|#[0-9]+;|#[xX][0-9a-fA-F]+;)/g, '&amp;')
      .replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }

  function decodeEntities(value) {
    return value.replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&lt;/g, '<')
      .replace(/&gt;/g, '>').replace(/&amp;/g, '&');
  }

  // The value of an attribute in a tag's text, or null.
  function attribute(tag, name) {
    var match = new RegExp('\\s' + name + '\\s*=\\s*(?:"([^"]*)"|\'([^\']*)\'|([^\\s>]+))', 'i').exec(tag);
    if (!match) return null;
    var value = match[1] !== undefined ? match[1] : match[2] !== undefined ? match[2] : match[3];
    return decodeEntities(value);
  }

  // An address as the screen reads it after a link's scheme: a file path,
  // or a web address without the colon after its scheme (http//host/path).
  function linkAddress(address) {
    var web = /(https?):\/\/(.*)$/i.exec(address);
    if (web) return encodeURI(web[1] + '//' + web[2]);
    if (/^file:\/\//i.test(address)) address = address.substring('file://'.length);
    return encodeURI(address);
  }

  var MARKS = /<img\b[^>]*>|<a\b[^>]*>[\s\S]*?<\/a\s*>|<br\s*\/?>|<\/?p\s*>/gi;

  // The link a mark becomes, as {href, label}; null for a line break or a
  // mark that is shown as text.
  function markLink(mark) {
    if (/^<img/i.test(mark)) {
      var src = attribute(mark, 'src');
      return src === null ? { href: null, label: '' } : { href: 'objc://' + linkAddress(src), label: '[图片]' };
    }
    if (/^<a/i.test(mark)) {
      var href = attribute(mark.substring(0, mark.indexOf('>') + 1), 'href');
      if (href !== null && /^voide:\/\//i.test(href)) {
        return { href: 'voide://' + linkAddress(href.substring('voide://'.length)), label: '[音频]' };
      }
    }
    return null;
  }

  // Walks content: plain runs and marks, in order.
  function eachPart(content, onText, onMark) {
    var last = 0;
    var match;
    MARKS.lastIndex = 0;
    while ((match = MARKS.exec(content)) !== null) {
      onText(content.substring(last, match.index));
      onMark(match[0]);
      last = MARKS.lastIndex;
    }
    onText(content.substring(last));
  }

  function isLineBreak(mark) {
    return /^<(br|\/?p)\b/i.test(mark);
  }

  // Content as page markup: text escaped, marks turned into links or breaks.
  function contentHTML(content) {
    var out = '';
    eachPart(text(content), function (run) { out += escapeText(run); }, function (mark) {
      var link = markLink(mark);
      if (link) {
        out += link.href ? '<a href="' + link.href + '">' + link.label + '</a>' : '';
      } else {
        out += isLineBreak(mark) ? '<br/>' : escapeText(mark);
      }
    });
    return out;
  }

  // An option's label as plain text, and its links after it.
  function optionParts(content) {
    var label = '';
    var links = '';
    eachPart(text(content), function (run) { label += run; }, function (mark) {
      var link = markLink(mark);
      if (link) {
        label += link.label;
        if (link.href) links += ' <a href="' + link.href + '">' + link.label + '</a>';
      } else {
        label += isLineBreak(mark) ? ' ' : mark;
      }
    });
    return { label: escapeText(label), links: links };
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
