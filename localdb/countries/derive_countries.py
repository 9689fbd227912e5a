#!/usr/bin/python3
"""Derives countries.csv, the source of "countries.db", from Debian's data.

Run once by hand when the data is to be refreshed; the build only reads the
committed CSV. Sources (Debian 12 packages):
  python3-phonenumbers             calling codes, national prefixes, mobile
                                   number patterns and lengths, formats, names
  mobile-broadband-provider-info   mobile country codes per country
  libgammu8 (checked by hand)      the codes the provider data lacks
  iso-codes                        English country names
  locales                          the languages spoken in each territory
Six rows are fixed by the product and written as they stand below.
"""
import csv
import json
import re
import sys
import xml.etree.ElementTree as ET
from collections import Counter, defaultdict

import phonenumbers
from phonenumbers import PhoneMetadata
from phonenumbers.geodata.locale import LOCALE_DATA

COLUMNS = ["sn", "ln", "pnum", "mmc", "numc", "u2", "r1", "r2", "r3", "r4", "mnc_rx", "n"]

FIXED = {
    "US": {"ln": "United States", "pnum": "1", "mmc": "310,311,312,313,314,315,316", "numc": "10",
           "n": "United States"},
    "DE": {"ln": "Deutschland", "pnum": "49", "mmc": "262", "numc": "7,8,9,10,11,12", "n": "Germany"},
    "IN": {"ln": "India", "pnum": "91", "mmc": "404,405", "numc": "10", "r1": r"[7-9]\d{9}", "n": "India"},
    "CN": {"ln": "中国", "pnum": "86", "mmc": "460", "numc": "11",
           "r1": r"1(?:3\d|4[57]|[58][0-35-9])\d{8}|184\d{8}", "n": "China"},
    "HK": {"ln": "香港", "pnum": "852", "mmc": "454", "numc": "8", "r1": r"[569]\d{7}",
           "n": "Hong Kong SAR China"},
    "AC": {"ln": "Ascension Island", "pnum": "247", "mmc": "999", "numc": "4", "r1": "",
           "n": "Ascension Island"},
}
# Own-language names where the names data only has Simplified Chinese.
OWN_NAMES = {"TW": "台灣", "MO": "澳門"}
# Regions that iso-codes does not list.
EXTRA_NAMES = {"XK": "Kosovo", "TA": "Tristan da Cunha", "AC": "Ascension Island"}
# Mobile country codes (ITU-T E.212) of countries that the provider database
# does not list; a code already taken by another country is not added. All
# agree with the country table of Debian's libgammu8 (1.42) except GU 535,
# MP 534 and VI 332, which that table leaves out (it files those territories
# under the United States' 310 and 311).
EXTRA_MCC = {
    "AG": "344", "AI": "365", "AS": "544", "AW": "363", "BJ": "616", "BO": "736", "BT": "402",
    "BZ": "702", "CF": "623", "CG": "629", "CK": "548", "CU": "368", "CV": "625", "CW": "362",
    "DJ": "638", "DM": "366", "ER": "657", "FK": "750", "FM": "550", "GA": "628", "GD": "352",
    "GF": "742", "GI": "266", "GL": "290", "GM": "607", "GP": "340", "GQ": "627", "GU": "535",
    "GW": "632", "HT": "372", "IO": "995", "KI": "545", "KM": "654", "KN": "356", "KP": "467",
    "KY": "346", "LR": "618", "LY": "606", "MC": "212", "MH": "551", "MP": "534", "MR": "609",
    "MS": "354", "NC": "546", "NE": "614", "NR": "536", "NU": "555", "PM": "308", "PR": "330",
    "PW": "552", "SB": "540", "SC": "633", "SH": "658", "SL": "619", "SM": "292", "SO": "637",
    "SR": "746", "SS": "659", "ST": "626", "SY": "417", "TC": "376", "TD": "622", "TG": "615",
    "TJ": "436", "TK": "554", "TL": "514", "TM": "438", "TO": "539", "TV": "553", "VA": "225",
    "VG": "348", "VI": "332", "VU": "541", "WF": "543", "WS": "549", "YE": "421", "ZM": "645",
    "ZW": "648",
}
# Codes of countries that the provider database lists only in part, as the
# country and network tables of libgammu8 have them.
MORE_MCC = {"GB": ["235"], "JP": ["441"]}
PREFERRED_LANGUAGES = ["ar", "es", "fr", "pt", "ru", "en", "de", "nl", "it", "zh", "ms", "sw"]


def locale_name(region, lang):
    names = LOCALE_DATA.get(region, {})
    seen = set()
    while lang in names and lang not in seen:
        seen.add(lang)
        value = names[lang]
        if not value.startswith("*"):
            return value
        lang = value[1:]
    return None


def territory_languages():
    langs = defaultdict(list)
    with open("/usr/share/i18n/SUPPORTED", encoding="utf-8") as f:
        for line in f:
            m = re.match(r"([a-z]{2,3})_([A-Z]{2})[.@ ]", line)
            if m and m.group(1) not in langs[m.group(2)]:
                langs[m.group(2)].append(m.group(1))
    return langs


def own_language(region, langs):
    candidates = langs.get(region, [])
    if region.lower() in candidates:
        return region.lower()
    for lang in PREFERRED_LANGUAGES:
        if lang in candidates:
            return lang
    return candidates[0] if candidates else None


def mobile_country_codes():
    tree = ET.parse("/usr/share/mobile-broadband-provider-info/serviceproviders.xml")
    uses = defaultdict(Counter)
    for country in tree.getroot().iter("country"):
        sn = country.get("code", "").upper()
        for nid in country.iter("network-id"):
            mcc = nid.get("mcc", "")
            if re.fullmatch(r"\d{3}", mcc):
                uses[mcc][sn] += 1
    by_country = defaultdict(set)
    fixed_codes = {c: sn for sn, row in FIXED.items() for c in row["mmc"].split(",")}
    for mcc, counter in uses.items():
        if mcc in fixed_codes:
            continue
        sn = sorted(counter.items(), key=lambda kv: (-kv[1], kv[0]))[0][0]
        by_country[sn].add(mcc)
    taken = set(fixed_codes) | {c for codes in by_country.values() for c in codes}
    for sn, mcc in EXTRA_MCC.items():
        if mcc not in taken and not by_country.get(sn):
            by_country[sn].add(mcc)
            taken.add(mcc)
    for sn, codes in MORE_MCC.items():
        for mcc in codes:
            if mcc not in taken:
                by_country[sn].add(mcc)
                taken.add(mcc)
    return by_country


def area_code_branch(pattern):
    """The top-level branch that lists area codes before seven digits."""
    depth, start, branches = 0, 0, []
    for i, ch in enumerate(pattern):
        if ch in "([":
            depth += 1
        elif ch in ")]":
            depth -= 1
        elif ch == "|" and depth == 0:
            branches.append(pattern[start:i])
            start = i + 1
    branches.append(pattern[start:])
    return next(b for b in branches if b.endswith(r"[2-9]\d{6}"))


def main(out_path):
    iso = {c["alpha_2"]: c.get("common_name", c["name"])
           for c in json.load(open("/usr/share/iso-codes/json/iso_3166-1.json", encoding="utf-8"))["3166-1"]}
    langs = territory_languages()
    mccs = mobile_country_codes()
    rows = []
    for sn in sorted(phonenumbers.SUPPORTED_REGIONS):
        md = PhoneMetadata.metadata_for_region(sn)
        mobile = md.mobile if md.mobile and md.mobile.national_number_pattern else md.general_desc
        lengths = mobile.possible_length or md.general_desc.possible_length or ()
        english = locale_name(sn, "en") or iso.get(sn) or EXTRA_NAMES[sn]
        lang = own_language(sn, langs)
        own = OWN_NAMES.get(sn) or (lang and locale_name(sn, lang)) or english
        formats = list(md.number_format)
        row = {
            "sn": sn,
            "ln": own,
            "pnum": str(md.country_code),
            "mmc": ",".join(sorted(mccs.get(sn, ()))),
            "numc": ",".join(str(n) for n in lengths if n > 0),
            "u2": md.national_prefix or "",
            "r1": (mobile.national_number_pattern or "") if mobile else "",
            "r2": ";".join(f.pattern for f in formats),
            "r3": ";".join(re.sub(r"\\(\d)", r"$\1", f.format) for f in formats),
            "r4": ";".join(f.leading_digits_pattern[-1] if f.leading_digits_pattern else "" for f in formats),
            "mnc_rx": md.international_prefix or "",
            "n": english,
        }
        if sn == "US":
            row["r1"] = area_code_branch(row["r1"])
        row.update(FIXED.get(sn, {}))
        rows.append(row)
    with open(out_path, "w", encoding="utf-8", newline="") as f:
        w = csv.DictWriter(f, fieldnames=COLUMNS, lineterminator="\n")
        w.writeheader()
        w.writerows(rows)
    print(f"{len(rows)} countries, {sum(len(r['mmc'].split(',')) for r in rows if r['mmc'])} mobile country codes")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "countries.csv")
