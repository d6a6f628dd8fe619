#!/usr/bin/env python3
"""Checks the app's Dalvik code against Android's public API, as no compiler did.

Usage: api_check.py API.txt SMALI_DIR

API.txt is the platform's api/current.txt (the API level the APK is built against); SMALI_DIR
is baksmali's disassembly of the APK with the registers' types (baksmali d -r ARGS
--bootclasspath ""). Hand-written smali fails on a phone only, as a NoSuchMethodError, an
AbstractMethodError, a VerifyError or a method never called, so each of these is looked for
here:
- every class, method and field the code names outside its own classes is in the API (or in
  one of the app's classes), with exactly that signature, found through the superclasses and
  interfaces as the runtime resolves it;
- every method of an app class that has the name of a method of its supertypes has one of
  their signatures (else it overrides nothing and is never called);
- every abstract method of an app class's supertypes is implemented;
- every call is given registers of the kinds its signature asks for (an object where an object
  goes, of a class that fits where both are known; a number where a number goes; never a
  register not yet set), as the runtime's verifier would refuse it otherwise.
"""
import pathlib
import re
import sys

PRIMITIVES = {"void": "V", "boolean": "Z", "byte": "B", "char": "C", "short": "S", "int": "I",
              "long": "J", "float": "F", "double": "D"}


class ApiClass:
    def __init__(self, name, interface, abstract):
        self.name = name  # descriptor, Landroid/app/Activity;
        self.interface = interface
        self.abstract = abstract
        self.supers = []  # descriptors
        self.methods = {}  # name -> {descriptor: abstract?}
        self.fields = {}  # name -> type descriptor


def strip_generics(text):
    out, depth = [], 0
    for ch in text:
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def read_api(path):
    lines = pathlib.Path(path).read_text(encoding="utf-8").splitlines()
    packages = {m.group(1) for m in (re.match(r"package ([\w.]+) \{", ln) for ln in lines) if m}

    def descriptor(name):
        name = name.strip()
        dims = 0
        while name.endswith("[]") or name.endswith("..."):
            name = name[:-2] if name.endswith("[]") else name[:-3]
            dims += 1
        if name in PRIMITIVES:
            base = PRIMITIVES[name]
        elif "." not in name:
            # java.lang's classes are written without their package; a method's own type
            # parameters (T, E) are erased to Object.
            base = "Ljava/lang/%s;" % (name if len(name) > 1 else "Object")
        else:
            parts = name.split(".")
            cut = max(i for i in range(1, len(parts) + 1)
                      if ".".join(parts[:i]) in packages or i == 1)
            base = "L%s/%s;" % ("/".join(parts[:cut]), "$".join(parts[cut:]))
        return "[" * dims + base

    classes, package, current = {}, None, None
    for raw in lines:
        line = re.sub(r"@[\w.]+(\([^)]*\))?\s*", "", strip_generics(raw)).strip()
        if m := re.match(r"package ([\w.]+) \{", line):
            package = m.group(1)
            continue
        m = re.match(r"((?:\w+ )*)(class|interface|enum|@interface) ([\w.]+)(.*)\{$", line)
        if m:
            name = "L%s/%s;" % (package.replace(".", "/"), m.group(3).replace(".", "$"))
            current = ApiClass(name, m.group(2) != "class" and m.group(2) != "enum",
                               "abstract" in m.group(1).split())
            rest = m.group(4).split()
            for i, word in enumerate(rest):
                if word in ("extends", "implements"):
                    continue
                current.supers.append(descriptor(word))
            classes[name] = current
            continue
        if current is None:
            continue
        m = re.match(r"(ctor|method) ((?:[\w]+ )*?)(?:([\w.\[\]]+) )?([\w$]+)\((.*)\)", line)
        if m:
            kind, mods, ret, name, params = m.groups()
            mods = mods.split()
            args = "".join(descriptor(p.split()[0]) for p in params.split(",") if p.strip())
            if kind == "ctor":
                name, ret = "<init>", "void"
            abstract = ("abstract" in mods or
                        (current.interface and "default" not in mods and "static" not in mods))
            current.methods.setdefault(name, {})["(%s)%s" % (args, descriptor(ret))] = abstract
            continue
        m = re.match(r"(?:field|enum_constant) (?:\w+ )*([\w.\[\]]+) (\w+)", line)
        if m:
            current.fields[m.group(2)] = descriptor(m.group(1))
    return classes


class OwnClass:
    def __init__(self, text):
        self.name = re.search(r"^\.class .*?(L[^;\s]+;)", text, re.M).group(1)
        self.supers = re.findall(r"^\.(?:super|implements) (L[^;\s]+;)", text, re.M)
        self.methods = {}  # name -> {descriptor: (modifiers)}
        for mods, name, desc in re.findall(r"^\.method ((?:\w+ )*)([\w<>$]+)(\(.*)$", text, re.M):
            self.methods.setdefault(name, {})[desc] = mods.split()
        self.fields = {n: t for n, t in re.findall(r"^\.field (?:\w+ )*([\w$]+):(\S+)", text, re.M)}
        self.text = text


NUMBERS = {"Null", "One", "Boolean", "Byte", "PosByte", "Short", "PosShort", "Char", "Integer"}


def params(desc):
    """The parameter types of a method descriptor, one entry a type."""
    return re.findall(r"\[*(?:L[^;]+;|[ZBSCIJFD])", desc[1:desc.index(")")])


def registers(c, lineage, own, api):
    """Each call's registers, as baksmali's analysis typed them, against the callee's signature."""
    problems, calls = [], 0
    if re.search(r"^\s*invoke-\w+(?:/range)? \{[^}]", c.text, re.M) and "=(" not in c.text:
        return ["%s: no register types: disassembled without -r ARGS?" % c.name]
    call = re.compile(r"^(?:[ \t]*#(\S*)\n)?[ \t]*(invoke-\w+)(?:/range)? \{([^}]*)\}, "
                      r"(L[^;]+;)->([\w<>$]+)(\(\S+)$", re.M)
    for before, op, regs, owner, name, desc in call.findall(c.text):
        types = dict(re.findall(r"(\w+)=\(([^)]*)\);", before))
        if ".." in regs:
            first, last = (r.strip() for r in regs.split(".."))
            regs = ["%s%d" % (first[0], i) for i in range(int(first[1:]), int(last[1:]) + 1)]
        else:
            regs = [r.strip() for r in regs.split(",") if r.strip()]
        want = ([] if op == "invoke-static" else [owner]) + params(desc)
        where = "%s calls %s->%s%s" % (c.name, owner, name, desc)
        i = 0
        calls += 1
        for n, t in enumerate(want):
            if i >= len(regs):
                problems.append("%s with too few registers" % where)
                break
            have = types.get(regs[i], "Uninit").split(",")
            kind = have[0]
            if t in ("J", "D"):
                ok = kind in ("LongLo", "DoubleLo")
                i += 2
            elif t[0] in "L[":
                if n == 0 and op == "invoke-direct" and name == "<init>":
                    ok = kind in ("UninitRef", "UninitThis")
                else:
                    ok = kind == "Null" or (kind == "Reference" and
                                            fits(have[1], t, lineage, own, api))
                i += 1
            else:
                ok = kind in NUMBERS or (t == "F" and kind == "Float")
                i += 1
            if not ok:
                problems.append("%s with %s (%s) where %s goes" %
                                (where, regs[min(i, len(regs)) - 1], ",".join(have), t))
        if i < len(regs):
            problems.append("%s with too many registers" % where)
    if calls != len(re.findall(r"^\s*invoke-", c.text, re.M)):
        problems.append("%s: not every call has its registers' types: disassembled without -r ARGS?"
                        % c.name)
    return problems


def fits(have, want, lineage, own, api):
    """Whether an object of class `have` goes where `want` is asked for, where both are known."""
    if want == "Ljava/lang/Object;" or have == want:
        return True
    if have.startswith("[") or want.startswith("["):
        return have == want
    if (have not in own and have not in api) or (want not in own and want not in api):
        return True
    return want in lineage(have)


def main():
    api = read_api(sys.argv[1])
    own = {}
    for f in sorted(pathlib.Path(sys.argv[2]).rglob("*.smali")):
        c = OwnClass(f.read_text(encoding="utf-8"))
        own[c.name] = c
    problems = []

    def supers(name):
        c = own.get(name) or api.get(name)
        found = list(c.supers) if c else []
        if name != "Ljava/lang/Object;" and "Ljava/lang/Object;" not in found:
            found.append("Ljava/lang/Object;")
        return found

    def lineage(name):
        """The class, then every supertype, each once, superclasses first."""
        seen, order, todo = set(), [], [name]
        while todo:
            n = todo.pop(0)
            if n in seen:
                continue
            seen.add(n)
            order.append(n)
            todo.extend(supers(n))
        return order

    def has_method(owner, name, desc):
        for n in ([owner] if name == "<init>" else lineage(owner)):
            c = own.get(n) or api.get(n)
            if c and desc in c.methods.get(name, {}):
                return True
        return False

    def has_field(owner, name, desc):
        for n in lineage(owner):
            c = own.get(n) or api.get(n)
            if c and c.fields.get(name) == desc:
                return True
        return False

    def known(name):
        name = name.lstrip("[")
        return len(name) == 1 or name in own or name in api

    for c in own.values():
        for s in c.supers:
            if not known(s):
                problems.append("%s: its supertype %s is not in the API" % (c.name, s))
        for owner, name, desc in re.findall(r"(L[\w/$]+;)->([\w<>$]+)(\([^)\s]*\)\S+)", c.text):
            if not has_method(owner, name, desc):
                problems.append("%s calls %s->%s%s, which is not in the API" %
                                (c.name, owner, name, desc))
        for owner, name, desc in re.findall(r"(L[\w/$]+;)->([\w$]+):(\S+)", c.text):
            if not has_field(owner, name, desc):
                problems.append("%s reads or writes %s->%s:%s, which is not in the API" %
                                (c.name, owner, name, desc))
        for name in re.findall(r"^[ \t]*(?:new-instance|check-cast|instance-of|const-class)"
                               r" [^,\n]+,(?: [^,\n]+,)? (\S+)$", c.text, re.M):
            if not known(name):
                problems.append("%s names the class %s, which is not in the API" % (c.name, name))
        # What the supertypes declare, by name and signature: abstract unless one of them has
        # it with a body.
        inherited = {}
        for n in lineage(c.name)[1:]:
            s = own.get(n) or api.get(n)
            for name, descs in (s.methods.items() if s else []):
                for desc, how in descs.items():
                    abstract = "abstract" in how if isinstance(how, list) else how
                    if name != "<init>":
                        mine = inherited.setdefault(name, {})
                        mine[desc] = mine.get(desc, True) and abstract
        for name, descs in c.methods.items():
            for desc, mods in descs.items():
                if (name in inherited and desc not in inherited[name] and "private" not in mods
                        and "static" not in mods):
                    problems.append("%s.%s%s overrides nothing: its supertypes have %s" %
                                    (c.name, name, desc, ", ".join(name + d for d in
                                                                  sorted(inherited[name]))))
        if "abstract" not in re.search(r"^\.class (.*)$", c.text, re.M).group(1).split():
            for name, descs in inherited.items():
                for desc, abstract in descs.items():
                    if abstract and desc not in c.methods.get(name, {}):
                        problems.append("%s does not implement %s%s" % (c.name, name, desc))

    for c in own.values():
        problems += registers(c, lineage, own, api)
    for p in problems:
        print("api check: " + p)
    refs = sum(len(re.findall(r"->", c.text)) for c in own.values())
    print("api check: %d classes, %d references to members, %d problems" %
          (len(own), refs, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
