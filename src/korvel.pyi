"""A natively implemented Python module that reduces Croatian words to their stems."""

__all__ = ["stem"]

def stem(word: str, mode: str = "aggressive") -> str:
    """Reduce one Croatian word to its stem.

    The spelling is repaired first: č, ć, š, ž and đ are restored in words
    typed in plain ASCII, and ekavian and ikavian forms become ijekavian.
    Then the punctuation ``! , . : ; ?`` is dropped, irregular forms are
    answered from a table, and at most one prefix and any number of
    suffixes are cut.

    mode:
        ``"aggressive"`` (the default) cuts more, for search.
        ``"conservative"`` cuts less and keeps stems closer to words, for
        text analysis. The mode is matched in any letter case; any other
        text means aggressive and is not an error.

    Raises:
        TypeError: ``word`` is missing or an argument is wrong (too many,
            unknown keyword, given twice), or ``word`` or ``mode`` is not a
            str (``None`` included).
        UnicodeEncodeError: ``word`` or ``mode`` holds a lone surrogate.
        MemoryError: memory ran out.

    A bug inside korvel raises ``korvel.InternalFault``, derived from
    BaseException.

    >>> stem("Najljepsih,")
    'ljepš'
    >>> stem("ljudi", mode="conservative")
    'čovjek'
    """
