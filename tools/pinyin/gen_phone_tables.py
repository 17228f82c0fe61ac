#!/usr/bin/env python3
"""Writes the two phone tables of the lyric code:

  src/resources/dict/phone_set.xml     the phone inventory (name -> id)
  src/resources/dict/sr_phone2tts.xml  toned syllable -> three phone names

Both are UTF-16LE with a byte-order mark, the form the loaders read.

The phone map is not hand-written: every syllable is split into its initial
and final, and the three phones follow from the rules below (initial variant
chosen by the medial, two vowel parts per final, pitch suffixes per tone).

Usage: gen_phone_tables.py [--out DIR]   (default: <repo>/src/resources/dict)
"""
import argparse
import os
import sys

# The inventory in id order (id = position + 1).
PHONES = """
& - -sil- -sp- 1 2 aa aa_h aa_l aa_m ae ah ao aw ax ay a_h a_l a_m b bi bu c ch
chu cu d dd dh di du eh eh_h eh_l eh_m el_h el_l el_m er er_h er_l er_m ey f ff
fu g ga ge gg go gu h hh hu ib_h ib_l ib_m if_h if_l if_m ih iy i_h i_l i_m jh ji
jv k kk ku l li lu lv m mi mu n ng ng_h ng_l ng_m ni nn_h nn_l nn_m nu nv ow oy
o_h o_l o_m p ph pi pu qi qv r rr ru s sh shu ssh su t th ti tsh tt tu uh uw u_h
u_l u_m v v_h v_l v_m wu xi xv yi yv z zh zhu zu zz zzh zzzar_h zzzar_l zzzar_m
zzzer_h zzzer_l zzzer_m zzznr_h zzznr_l zzznr_m zzzor_h zzzor_l zzzor_m zzzur_h
zzzur_l zzzur_m
""".split()

# Every syllable the map must hold, toneless.
SYLLABLES = """
a ai an ang ao ba bai ban bang bao be bei ben beng bi bia bian biang biao bie bin
bing biong biu bo bong bou bu bua buai buan buang bui bun buo ca cai can cang cao
ce cei cen ceng cha chai chan chang chao che chei chen cheng chi cho chong chou chu
chua chuai chuan chuang chui chun chuo chyi ci co cong cou cu cua cuai cuan cuang
cui cun cuo cyi da dai dan dang dao de dei den deng di dia dian diang diao die din
ding diong diu do dong dou du dua duai duan duang dui dun duo e ei en eng er fa fai
fan fang fao fe fei fen feng fi fiao fo fong fou fu fua fuai fuan fuang fui fun fuo
ga gai gan gang gao ge gei gen geng gi go gong gou gu gua guai guan guang gui gun
guo ha hai han hang hao he hei hen heng hi ho hong hou hu hua huai huan huang hui
hun huo jai je jei jen ji jia jian jiang jiao jie jin jing jiong jiu ju juan juang
jue jun jve jwu ka kai kan kang kao ke kei ken keng ki ko kong kou ku kua kuai kuan
kuang kui kun kuo la lai lan lang lao le lei len leng li lia lian liang liao lie lin
ling liong liu lo long lou lu lua luai luan luang lue lui lun luo lv lvan lvang lve
lvn ma mai man mang mao me mei men meng mi mia mian miang miao mie min ming miong
miu mo mong mou mu mua muai muan muang mui mun muo na nai nan nang nao ne nei nen
neng ni nia nian niang niao nie nin ning niong niu no nong nou nu nua nuai nuan
nuang nue nui nun nuo nv nvan nvang nve nvn o ou pa pai pan pang pao pe pei pen
peng pi pia pian piang piao pie pin ping piong piu po pong pou pu pua puai puan
puang pui pun puo qe qei qen qi qia qian qiang qiao qie qin qing qiong qiu qu quan
quang que qun qve qwu ra rai ran rang rao re rei ren reng ri ro rong rou ru rua
ruai ruan ruang rui run ruo ryi sa sai san sang sao se sei sen seng sha shai shan
shang shao she shei shen sheng shi sho shong shou shu shua shuai shuan shuang shui
shun shuo shyi si so song sou su sua suai suan suang sui sun suo syi ta tai tan
tang tao te tei ten teng ti tia tian tiang tiao tie tin ting tiong tiu to tong tou
tu tua tuai tuan tuang tui tun tuo wa wai wan wang we wei wen weng wi wo wong wu
xai xe xei xen xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xuang xue xun
xve xwu ya yai yan yang yao ye yee yei yen yi yin ying yo yong you yu yuan yuang
yue yun yve ywu za zai zan zang zao ze zei zen zeng zha zhai zhan zhang zhao zhe
zhei zhen zheng zhi zho zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo zhyi
zi zo zong zou zu zua zuai zuan zuang zui zun zuo zyi
""".split()

# Syllables that are only ever sung in tone 4.
TONE4_ONLY = {"fiao", "len"}
# The consonant-plus-true-vowel spellings ("zyi": z followed by a real i,
# "jwu": j followed by a real u) exist to let a user force that vowel; they
# carry no neutral tone.
NO_TONE5 = {"chyi", "cyi", "ryi", "shyi", "syi", "zhyi", "zyi",
            "jwu", "qwu", "xwu", "ywu"}

# initial -> (plain, before i, before u, before u-umlaut); None: no variant.
INITIALS = {
    "zh": ("zh", None, "zhu", None), "ch": ("ch", None, "chu", None),
    "sh": ("sh", None, "shu", None),
    "b": ("b", "bi", "bu", None), "p": ("p", "pi", "pu", None),
    "m": ("m", "mi", "mu", None), "f": ("f", None, "fu", None),
    "d": ("d", "di", "du", None), "t": ("t", "ti", "tu", None),
    "n": ("n", "ni", "nu", "nv"), "l": ("l", "li", "lu", "lv"),
    "g": ("g", None, "gu", None), "k": ("k", None, "ku", None),
    "h": ("h", None, "hu", None),
    "j": ("ji", "ji", None, "jv"), "q": ("qi", "qi", None, "qv"),
    "x": ("xi", "xi", None, "xv"),
    "r": ("r", None, "ru", None),
    "z": ("z", None, "zu", None), "c": ("c", None, "cu", None),
    "s": ("s", None, "su", None),
    "y": ("yi", "yi", None, "yv"), "w": ("wu", "wu", "wu", None),
}
INITIAL_ORDER = sorted(INITIALS, key=len, reverse=True)

# final -> (medial, first vowel part, second vowel part). The medial picks the
# initial's variant: "i", "u", "v" (u-umlaut) or "" (plain).
FINALS = {
    "a": ("", "a", "a"), "ai": ("", "a", "i"), "an": ("", "a", "nn"),
    "ang": ("", "aa", "ng"), "ao": ("", "aa", "o"),
    "e": ("", "el", "el"), "ee": ("", "el", "el"), "ei": ("", "eh", "i"),
    "en": ("", "el", "nn"), "eng": ("", "el", "ng"), "er": ("", "er", "er"),
    "o": ("", "o", "o"), "ong": ("", "o", "ng"), "ou": ("", "o", "u"),
    "i": ("i", "i", "i"), "ia": ("i", "a", "a"), "ian": ("i", "eh", "nn"),
    "iang": ("i", "aa", "ng"), "iao": ("i", "aa", "o"), "ie": ("i", "eh", "eh"),
    "in": ("i", "i", "nn"), "ing": ("i", "i", "ng"), "iong": ("i", "o", "ng"),
    "iu": ("i", "o", "u"),
    "u": ("u", "u", "u"), "ua": ("u", "a", "a"), "uai": ("u", "a", "i"),
    "uan": ("u", "a", "nn"), "uang": ("u", "aa", "ng"), "ue": ("u", "eh", "eh"),
    "ui": ("u", "eh", "i"), "un": ("u", "el", "nn"), "uo": ("u", "o", "o"),
    "v": ("v", "v", "v"), "van": ("v", "eh", "nn"), "vang": ("v", "aa", "ng"),
    "ve": ("v", "eh", "eh"), "vn": ("v", "v", "nn"),
    # consonant followed by a true i / true u: plain initial
    "yi": ("", "i", "i"), "wu": ("", "u", "u"),
}
# After j, q, x and y a written u is u-umlaut; after l and n "ue" is too.
UMLAUT_AFTER = {"j", "q", "x", "y"}
UMLAUT_FINALS = {"u": "v", "uan": "van", "ue": "ve", "un": "vn", "uang": "vang"}

# tone -> pitch suffixes of the two vowel parts (high, low, midheight)
TONE_SUFFIX = {1: ("_h", "_h"), 2: ("_l", "_h"), 3: ("_l", "_l"),
               4: ("_h", "_l"), 5: ("_m", "_m")}


def split_syllable(syllable):
    """Returns (initial, final); the initial is "" for a zero-initial syllable."""
    for initial in INITIAL_ORDER:
        if syllable.startswith(initial) and len(syllable) > len(initial):
            return initial, syllable[len(initial):]
    return "", syllable


def toneless_phones(syllable):
    """(initial phone, first vowel base, second vowel base) of a syllable."""
    initial, final = split_syllable(syllable)
    if initial in UMLAUT_AFTER and final in UMLAUT_FINALS:
        final = UMLAUT_FINALS[final]
    if initial in ("l", "n") and final == "ue":
        final = "ve"
    if initial in UMLAUT_AFTER and final == "e":
        final = "ie"  # ye, je, qe, xe sound as the final ie
    if final not in FINALS:
        raise ValueError("no rule for the final of " + syllable)
    medial, first, second = FINALS[final]
    if final == "i" and initial in ("z", "c", "s"):
        first = second = "if"   # apical vowel after dental sibilants
    elif final == "i" and initial in ("zh", "ch", "sh", "r"):
        first = second = "ib"   # apical vowel after retroflexes
    if final == "i" and initial in ("z", "c", "s", "zh", "ch", "sh", "r"):
        medial = ""
    if not initial:
        onset = "ga" if final.startswith("a") else "go" if final.startswith("o") else "ge"
        return onset, first, second
    plain, before_i, before_u, before_v = INITIALS[initial]
    if medial == "i":
        # f has no palatal variant; its rounded one is the nearest
        onset = before_i or (before_u if initial == "f" else plain)
    elif medial == "u":
        onset = before_u or plain
    elif medial == "v":
        onset = before_v or before_u or plain
    else:
        onset = plain
    return onset, first, second


def items():
    """(to, from) pairs: syllables in ascending order, each in tone order."""
    out = []
    for syllable in SYLLABLES:
        initial, final = split_syllable(syllable)
        onset, first, second = toneless_phones(syllable)
        tones = [4] if syllable in TONE4_ONLY else [1, 2, 3, 4] if syllable in NO_TONE5 else [1, 2, 3, 4, 5]
        for tone in tones:
            a, b = TONE_SUFFIX[tone]
            to = " ".join(t for t in (initial, final, "t%d" % tone) if t)
            out.append((to, "%s %s%s %s%s" % (onset, first, a, second, b)))
    return out


def feature_of(name):
    level = {"_h": "high", "_l": "low", "_m": "midheight"}
    if name in ("&", "-"):
        return "syllable"
    if name in ("-sil-", "-sp-"):
        return "silence"
    if name == "1":
        return "mainstress"
    if name == "2":
        return "substress"
    if name[-2:] in level:
        base = name[:-2]
        kind = "nasal" if base in ("ng", "nn") else "vowel"
        return "%s %s sonorant voiced" % (kind, level[name[-2:]])
    if name in ("aa", "ae", "ah", "ao", "aw", "ax", "ay", "eh", "er", "ey",
                "ih", "iy", "ow", "oy", "uh", "uw", "v"):
        return "vowel sonorant voiced"
    if name == "ng":
        return "consonant nasal velar sonorant voiced"
    if name in ("ga", "ge", "go"):
        return "consonant voiced glottal onset"
    places = {
        "b": "voiced plosive bilabial", "p": "voiceless aspirated plosive bilabial",
        "m": "voiced nasal bilabial", "f": "voiceless fricative labiodental",
        "d": "voiced plosive alveolar", "t": "voiceless aspirated plosive alveolar",
        "n": "voiced nasal alveolar", "l": "voiced lateral alveolar",
        "g": "voiced plosive velar", "k": "voiceless aspirated plosive velar",
        "h": "voiceless fricative velar", "j": "voiced affricate palatal",
        "q": "voiceless aspirated affricate palatal", "x": "voiceless fricative palatal",
        "r": "voiced approximant retroflex", "z": "voiced affricate dental",
        "c": "voiceless aspirated affricate dental", "s": "voiceless fricative dental",
        "y": "voiced approximant palatal", "w": "voiced approximant labiovelar",
        "zh": "voiced affricate retroflex", "ch": "voiceless aspirated affricate retroflex",
        "sh": "voiceless fricative retroflex", "dh": "voiced fricative dental",
        "th": "voiceless fricative dental", "ph": "voiceless aspirated plosive bilabial",
        "tsh": "voiceless aspirated affricate alveolar", "jh": "voiced affricate postalveolar",
    }
    geminates = {"dd": "d", "ff": "f", "gg": "g", "hh": "h", "kk": "k", "rr": "r",
                 "tt": "t", "zz": "z", "ssh": "sh", "zzh": "zh"}
    if name in geminates:
        return "consonant " + places[geminates[name]] + " geminate"
    for base in sorted(places, key=len, reverse=True):
        if name.startswith(base):
            rest = name[len(base):]
            extra = {"": "", "i": " palatalized", "u": " labialized", "v": " labialized palatalized"}
            if rest in extra:
                return "consonant " + places[base] + extra[rest]
    raise ValueError("no feature for phone " + name)


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def write_utf16(path, text):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe")
        f.write(text.replace("\n", "\r\n").encode("utf-16-le"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "src", "resources", "dict"))
    args = parser.parse_args()

    if len(PHONES) != 150 or len(set(PHONES)) != 150:
        sys.exit("phone inventory must hold 150 distinct names")
    if len(SYLLABLES) != 569 or sorted(SYLLABLES) != SYLLABLES:
        sys.exit("syllable list must hold 569 keys in ascending order")

    pairs = items()
    known = set(PHONES)
    for to, frm in pairs:
        for phone in frm.split(" "):
            if phone not in known:
                sys.exit("%s -> %s uses unknown phone %s" % (to, frm, phone))
        if to.replace(" ", "")[:-2] not in SYLLABLES:
            sys.exit("item %s does not give back its syllable" % to)
    if len(pairs) != 2826:
        sys.exit("expected 2826 items, made %d" % len(pairs))

    lines = ['<?xml version="1.0" encoding="utf-16"?>',
             '<phoneSet lang="zh-CN" version="1.0">',
             '  <syllableStructure>',
             '    <vowelCount min="0" max="2" />',
             '    <sonorantAndVowelCount min="1" />',
             '  </syllableStructure>']
    for index, name in enumerate(PHONES):
        lines.append('  <phone name="%s" id="%d">' % (xml_escape(name), index + 1))
        lines.append('    <feature>%s</feature>' % feature_of(name))
        lines.append('  </phone>')
    lines.append('</phoneSet>')
    write_utf16(os.path.join(args.out, "phone_set.xml"), "\n".join(lines) + "\n")

    lines = ['<phoneMap lang="zh-CN" source="SrPhone" target="TtsSyllable">']
    lines += ['  <item to="%s" from="%s" />' % pair for pair in pairs]
    lines.append('</phoneMap>')
    write_utf16(os.path.join(args.out, "sr_phone2tts.xml"), "\n".join(lines) + "\n")
    print("wrote %d phones and %d map items to %s" % (len(PHONES), len(pairs), os.path.normpath(args.out)))


if __name__ == "__main__":
    main()
