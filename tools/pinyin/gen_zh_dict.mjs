// Builds the binary pronunciation dictionary src/resources/dict/ZhCNDictFile
// from two permissively licensed pinyin data sets (licences in
// src/resources/dict/LICENSE-pinyin-data):
//
//   pinyin            (MIT)  readings of every character, most usual first
//   @pinyin-pro/data  (ISC)  modern readings of characters and words, with
//                            frequencies and the tone changes of 一 and 不
//
// Usage: node gen_zh_dict.mjs --pinyin <unpacked pinyin package>
//                             --data <unpacked @pinyin-pro/data package>
//                             [--out <file>] [--dump <text file>]
//
// File layout (little-endian 16-bit units, entries until the end of the file):
//   character, default code, group count, then per group: item count, then
//   per item: character, code. A character field of 1 escapes a 32-bit code
//   point. Codes are slots of the program's phonetic symbol table.
import fs from 'fs';
import path from 'path';
import { fileURLToPath } from 'url';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = { out: path.join(here, '..', '..', 'src', 'resources', 'dict', 'ZhCNDictFile') };
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
if (!args.pinyin || !args.data) {
    console.error('usage: node gen_zh_dict.mjs --pinyin DIR --data DIR [--out FILE] [--dump FILE]');
    process.exit(2);
}

// Range of characters the dictionary covers: U+3007 and the CJK blocks up to
// the compatibility ideographs, all in the Basic Multilingual Plane.
const FIRST_CP = 0x3007;
const LAST_CP = 0xFA2D;
// Three-character words rarer than this are left out (the complete word list
// holds many rare compounds whose reading the two-character words already give).
const MIN_THREE_CHAR_FREQUENCY = 1e-11;

// The Mandarin part of the phonetic symbol table: slot 5012 on, six tones per
// syllable, with "shen2me5" between shen1 and shen2 and "r5" after qun6.
const MANDARIN = `a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu
ca cai can cang cao ce cen ceng cha chai chan chang chao che chen cheng chi chong chou chu chua chuai
chuan chuang chui chun chuo ci cong cou cu cuan cui cun cuo da dai dan dang dao de dei den deng di dia
dian diao die ding diu dong dou du duan dui dun duo e ei en eng er fa fan fang fei fen feng fo fou fu
ga gai gan gang gao ge gei gen geng gong gou gu gua guai guan guang gui gun guo ha hai han hang hao he
hei hen heng hong hou hu hua huai huan huang hui hun huo ji jia jian jiang jiao jie jin jing jiong jiu
ju juan jue jun ka kai kan kang kao ke kei ken keng kong kou ku kua kuai kuan kuang kui kun kuo la lai
lan lang lao le lei leng li lia lian liang liao lie lin ling liu lo long lou lu luan lun luo lv lve ma
mai man mang mao me mei men meng mi mian miao mie min ming miu mo mou mu na nai nan nang nao ne nei nen
neng ng ni nia nian niang niao nie nin ning niu nong nou nu nuan nuo nv nve o ou pa pai pan pang pao
pei pen peng pi pian piao pie pin ping po pou pu qi qia qian qiang qiao qie qin qing qiong qiu qu quan
que qun ran rang rao re ren reng ri rong rou ru rua ruan rui run ruo sa sai san sang sao se sen seng
sha shai shan shang shao she shei shen sheng shi shou shu shua shuai shuan shuang shui shun shuo si
song sou su suan sui sun suo ta tai tan tang tao te teng ti tian tiao tie ting tong tou tu tuan tui
tun tuo wa wai wan wang wei wen weng wo wu xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xue
xun ya yan yang yao ye yi yin ying yo yong you yu yuan yue yun za zai zan zang zao ze zei zen zeng zha
zhai zhan zhang zhao zhe zhei zhen zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo zi
zong zou zu zuan zui zun zuo`.split(/\s+/);

const slotOf = new Map();
{
    let slot = 5012;
    for (const syllable of MANDARIN) {
        for (let tone = 1; tone <= 6; ++tone) {
            if (syllable === 'shen' && tone === 2) slotOf.set('shen2me5', slot++);
            slotOf.set(syllable + tone, slot++);
        }
        if (syllable === 'qun') slotOf.set('r5', slot++);
    }
    const pinned = { a1: 5012, la1: 5996, la5: 6000, r5: 6620, shen2me5: 6802, zuo6: 7485 };
    for (const [text, slot] of Object.entries(pinned)) {
        if (slotOf.get(text) !== slot) throw new Error(`table slot of ${text} is ${slotOf.get(text)}, not ${slot}`);
    }
}
const textOf = new Map([...slotOf].map(([text, slot]) => [slot, text]));

// "xíng" -> slot of "xing2"; "lǜ" -> "lv4"; a reading without a mark is tone 5.
// null for readings the table has no syllable for (m, n, hm, ê, ...).
const TONE_MARKS = { '\u0304': 1, '\u0301': 2, '\u030c': 3, '\u0300': 4 };
function codeOf(reading) {
    let tone = 5;
    let letters = '';
    for (const ch of reading.normalize('NFD').toLowerCase()) {
        if (TONE_MARKS[ch]) tone = TONE_MARKS[ch];
        else if (ch === '\u0308' && letters.endsWith('u')) letters = letters.slice(0, -1) + 'v';
        else letters += ch;
    }
    if (!/^[a-z]+$/.test(letters)) return null;
    const slot = slotOf.get(letters + tone);
    return slot === undefined ? null : slot;
}

// --- sources -----------------------------------------------------------------
function loadCharReadings(pkgDir) {
    // The package ships its data inside its CommonJS bundle as `dict[cp] = "..."`
    // lines followed by the phrase table; only the character readings are used.
    const src = fs.readFileSync(path.join(pkgDir, 'lib', 'cjs', 'pinyin.js'), 'utf8');
    const readings = new Map();
    const line = /^dict\[0x([0-9a-f]+)\] = "([^"]*)";/gm;
    for (let m; (m = line.exec(src)) !== null;) readings.set(parseInt(m[1], 16), m[2].split(','));
    if (readings.size < 20000) throw new Error('character readings not found in ' + pkgDir);
    return readings;
}
function loadJson(pkgDir, name) {
    return JSON.parse(fs.readFileSync(path.join(pkgDir, 'json', name), 'utf8'));
}
const charReadings = loadCharReadings(args.pinyin);
const complete = loadJson(args.data, 'complete.json');  // word -> [reading, frequency]

// --- default readings ----------------------------------------------------------
// The modern single-character reading where the word list has one (it knows
// which reading is the usual one: 行 xing2, 还 hai2), else the first reading
// of the character list that the table can express.
const defaults = new Map();
for (const [word, [reading]] of Object.entries(complete)) {
    const chars = [...word];
    if (chars.length !== 1) continue;
    const cp = chars[0].codePointAt(0);
    const code = codeOf(reading);
    if (cp >= FIRST_CP && cp <= LAST_CP && code !== null) defaults.set(cp, code);
}
for (const [cp, readings] of charReadings) {
    if (cp < FIRST_CP || cp > LAST_CP || defaults.has(cp)) continue;
    for (const reading of readings) {
        const code = codeOf(reading);
        if (code !== null) { defaults.set(cp, code); break; }
    }
}

// --- word groups ---------------------------------------------------------------
// A word of two or three characters becomes a group of its first character
// when the word reads any of its characters differently from the default.
const groups = new Map();  // first cp -> Map(word -> {items, frequency})
function addGroup(word, items, frequency) {
    const first = items[0][0];
    if (!groups.has(first)) groups.set(first, new Map());
    const byWord = groups.get(first);
    if (!byWord.has(word)) byWord.set(word, { items, frequency });
}
for (const [word, [reading, frequency]] of Object.entries(complete)) {
    const chars = [...word];
    if (chars.length < 2 || chars.length > 3) continue;
    if (chars.length === 3 && frequency < MIN_THREE_CHAR_FREQUENCY) continue;
    const parts = reading.split(' ');
    if (parts.length !== chars.length) continue;
    const cps = chars.map(c => c.codePointAt(0));
    if (!cps.every(cp => defaults.has(cp))) continue;
    const codes = parts.map(codeOf);
    if (codes.some(code => code === null)) continue;
    if (codes.every((code, i) => code === defaults.get(cps[i]))) continue;
    addGroup(word, cps.map((cp, i) => [cp, codes[i]]), frequency);
}
// 不 reads bu2 before any fourth-tone character; the word list covers only
// some of those words, so every such pair is added (word-list entries win).
const BU = 0x4e0d;
const bu2 = slotOf.get('bu2');
for (const [cp, code] of [...defaults].sort((a, b) => a[0] - b[0])) {
    if (textOf.get(code)?.endsWith('4')) addGroup(String.fromCodePoint(BU, cp), [[BU, bu2], [cp, code]], 0);
}

// --- writing -------------------------------------------------------------------
const units = [];
const putChar = cp => { if (cp > 0xFFFF || cp === 1) units.push(1, cp & 0xFFFF, cp >>> 16); else units.push(cp); };
let groupCount = 0, twoChar = 0, threeChar = 0, entriesWithGroups = 0;
const dump = [];
for (const cp of [...defaults.keys()].sort((a, b) => a - b)) {
    putChar(cp);
    units.push(defaults.get(cp));
    const list = groups.has(cp)
        ? [...groups.get(cp)].sort((a, b) => b[1].frequency - a[1].frequency || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0))
        : [];
    units.push(list.length);
    if (list.length) entriesWithGroups++;
    dump.push(`${String.fromCodePoint(cp)} ${textOf.get(defaults.get(cp))}`);
    for (const [word, { items }] of list) {
        units.push(items.length);
        for (const [itemCp, code] of items) { putChar(itemCp); units.push(code); }
        groupCount++;
        if (items.length === 2) twoChar++; else threeChar++;
        dump.push(`  ${word} ${items.map(([, code]) => textOf.get(code)).join(' ')}`);
    }
}
const buffer = Buffer.alloc(units.length * 2);
units.forEach((unit, i) => buffer.writeUInt16LE(unit, i * 2));
fs.writeFileSync(args.out, buffer);
if (args.dump) fs.writeFileSync(args.dump, dump.join('\n') + '\n');
console.log(`${args.out}: ${buffer.length} bytes, ${defaults.size} entries ` +
    `(U+${[...defaults.keys()].reduce((a, b) => Math.min(a, b)).toString(16).toUpperCase()} to ` +
    `U+${[...defaults.keys()].reduce((a, b) => Math.max(a, b)).toString(16).toUpperCase()}), ` +
    `${entriesWithGroups} with word groups, ${groupCount} groups (${twoChar} of two characters, ` +
    `${threeChar} of three), 不 ${groups.get(BU)?.size ?? 0}, 一 ${groups.get(0x4e00)?.size ?? 0}`);
